/*
 * Both functions go through one file-local holder, so whoever gets or ends the session deals with
 * the same one.
 */
#include "platform/gnome/shared_mutter_session.h"

#include "platform/remote_desktop/shared_session.h"

namespace tenvik::gnome {

namespace {

remote_desktop::SharedSession<MutterSession> shared;

}  // namespace

std::shared_ptr<MutterSession> shared_mutter_session() { return shared.get(); }

void end_shared_mutter_session() { shared.end(); }

}  // namespace tenvik::gnome
