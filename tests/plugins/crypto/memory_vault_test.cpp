#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "plugins/crypto/detail/vault_keys.h"
#include "plugins/crypto/memory_vault.h"

namespace tcv::crypto {
// Reaches into a vault to damage what it keeps.
struct memory_vault_test_access {
    static byte_array &sealed(memory_vault &vault) { return vault.m_sealed; }
};
} // namespace tcv::crypto

using tcv::crypto::byte_array;
using tcv::crypto::memory_vault;
using tcv::crypto::memory_vault_test_access;

TEST(MemoryVault, RoundTripsBytesAndTextWithoutKeepingThemInTheClear)
{
    memory_vault vault;
    EXPECT_FALSE(vault.has_data());
    const std::string secret = R"({"api_key":"s3cr3t-välue"})";
    vault.store(secret);
    EXPECT_TRUE(vault.has_data());
    EXPECT_EQ(vault.restore_string(), secret);
    EXPECT_EQ(vault.restore_string(), secret) << "restoring does not consume";

    const auto &kept = memory_vault_test_access::sealed(vault);
    EXPECT_EQ(std::string(kept.begin(), kept.end()).find("s3cr3t"), std::string::npos);

    const byte_array bytes{0, 1, 2, 255, 0};
    vault.store(bytes);
    EXPECT_EQ(vault.restore(), bytes);
}

TEST(MemoryVault, EmptyInputKeepsNothing)
{
    memory_vault fresh;
    fresh.store(std::string_view());
    EXPECT_FALSE(fresh.has_data());
    EXPECT_TRUE(fresh.restore().empty());

    memory_vault used;
    used.store("old secret");
    used.store(byte_array{});
    EXPECT_FALSE(used.has_data());
    EXPECT_EQ(used.restore_string(), "");
}

TEST(MemoryVault, EachVaultHasItsOwnKeyAndFreshNonces)
{
    memory_vault a;
    memory_vault b;
    EXPECT_NE(a.id(), b.id());
    byte_array key_a, key_b;
    ASSERT_TRUE(tcv::crypto::detail::vault_key(a.id(), key_a));
    ASSERT_TRUE(tcv::crypto::detail::vault_key(b.id(), key_b));
    EXPECT_EQ(key_a.size(), 32u);
    EXPECT_NE(key_a, key_b);

    a.store("same text");
    const byte_array first = memory_vault_test_access::sealed(a);
    a.store("same text");
    EXPECT_NE(memory_vault_test_access::sealed(a), first) << "a new nonce for every store";

    // What one vault keeps does not open in another.
    b.store("x");
    memory_vault_test_access::sealed(b) = first;
    testsupport::LogScope log;
    EXPECT_TRUE(b.restore().empty());
    EXPECT_NE(log.text().find("memory restoring error: "), std::string::npos) << log.text();

}

TEST(MemoryVault, CipherFailuresAreLoggedAndGiveNothing)
{
    {
        memory_vault vault;
        vault.store("secret");
        memory_vault_test_access::sealed(vault)[14] ^= 0x01;
        testsupport::LogScope log;
        EXPECT_TRUE(vault.restore().empty());
        const auto &text = log.text();
        EXPECT_NE(text.find("memory restoring error: "), std::string::npos) << text;
        EXPECT_NE(text.find("memory_vault"), std::string::npos) << text;
    }
    {
        memory_vault vault;
        vault.store("secret");
        tcv::crypto::detail::erase_vault_key(vault.id()); // the key table lost the vault's key
        testsupport::LogScope log;
        vault.store("new secret");
        EXPECT_FALSE(vault.has_data()) << "a failed store keeps nothing, not the old secret";
        const auto &text = log.text();
        EXPECT_NE(text.find("memory encryption error: vault key not found"), std::string::npos) << text;
        EXPECT_NE(text.find("memory_vault"), std::string::npos) << text;
    }
}

TEST(MemoryVault, KeyLeavesTheTableWithTheVault)
{
    std::uint64_t id = 0;
    {
        memory_vault vault;
        id = vault.id();
    }
    byte_array key;
    EXPECT_FALSE(tcv::crypto::detail::vault_key(id, key));
}

TEST(MemoryVault, ConcurrentStoresAndRestoresSeeWholeValues)
{
    memory_vault shared;
    const std::vector<std::string> values = {std::string(1000, 'a'), std::string(37, 'b'), std::string(5000, 'c')};
    shared.store(values[0]);
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            memory_vault own; // vaults made and dropped meanwhile exercise the key table
            for (int i = 0; i < 300; ++i) {
                if ((i + t) % 3 == 0) {
                    shared.store(values[std::size_t(i) % values.size()]);
                } else {
                    std::scoped_lock lock(shared); // test and restore in one step
                    const auto text = shared.has_data() ? shared.restore_string() : std::string();
                    if (std::find(values.begin(), values.end(), text) == values.end())
                        torn = true;
                }
                own.store(std::to_string(i));
                if (own.restore_string() != std::to_string(i))
                    torn = true;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_FALSE(torn);
}
