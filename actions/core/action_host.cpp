#include "actions/core/action_host.h"

namespace tcv::actions {
namespace {

ActionHost *g_host = nullptr;

} // namespace

ActionHost *action_host()
{
    return g_host;
}

void set_action_host(ActionHost *host)
{
    g_host = host;
}

} // namespace tcv::actions
