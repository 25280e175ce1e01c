#include "actions/core/core_notifier.h"

TCVCoreNotifier::TCVCoreNotifier()
{
    qRegisterMetaType<TCVCoreEvent::Event>("TCVCoreEvent::Event");
}

TCVCoreNotifier &TCVCoreNotifier::instance()
{
    static TCVCoreNotifier notifier;
    return notifier;
}
