#pragma once
// Tasks for queue tests: they note their runs and their end in a shared journal.

#include <string>
#include <vector>

#include "devices/units/unit_task.h"

namespace unittests {

struct Journal {
    std::vector<std::string> runs;
    std::vector<std::string> ended;
};

class ProbeTask : public TCVCommTask {
public:
    ProbeTask(Journal &journal, std::string name, std::int32_t kind, std::int32_t priority, std::int64_t due = 0,
              std::int32_t key = -1)
        : TCVCommTask(kind, nullptr, priority), m_journal(journal), m_key(key)
    {
        this->due = due;
        setObjectName(QString::fromStdString(name));
    }
    ~ProbeTask() override { m_journal.ended.push_back(objectName().toStdString()); }

    std::int32_t target() const override { return m_key; }
    tcv::hw::error_t execute() override
    {
        m_journal.runs.push_back(objectName().toStdString());
        return tcv::hw::ERR_SUCCESS;
    }

private:
    Journal &m_journal;
    std::int32_t m_key;
};

class ProbeRegionTask : public TCVCommRegionTask {
public:
    ProbeRegionTask(Journal &journal, std::string name, const QRect &region)
        : TCVCommRegionTask(nullptr, region), m_journal(journal)
    {
        setObjectName(QString::fromStdString(name));
    }
    ~ProbeRegionTask() override { m_journal.ended.push_back(objectName().toStdString()); }

    tcv::hw::error_t execute() override
    {
        m_journal.runs.push_back(objectName().toStdString());
        return tcv::hw::ERR_SUCCESS;
    }

private:
    Journal &m_journal;
};

} // namespace unittests
