#include "platform/gnome/shared_mutter_session.h"

#include <mutex>

namespace tenvik::gnome {

namespace {

std::mutex mutex;
std::shared_ptr<MutterSession> session;

}  // namespace

std::shared_ptr<MutterSession> shared_mutter_session() {
    std::lock_guard lock(mutex);
    if (!session) session = std::make_shared<MutterSession>();
    return session;
}

void end_shared_mutter_session() {
    std::shared_ptr<MutterSession> ending;
    {
        std::lock_guard lock(mutex);
        ending = std::move(session);
    }
}

}  // namespace tenvik::gnome
