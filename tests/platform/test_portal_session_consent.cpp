// ctest-labels: python
//
// Asking the portal for a remote-desktop session, against a stand-in portal
// (RemoteDesktop version 2, whose sessions persist) on a private session
// bus: what is asked for, the log line before the dialog, the restore token
// kept and used again, and the texts for a refusal and a missing portal.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/portal/portal_clipboard.h"
#include "platform/portal/portal_desktop_automation.h"
#include "platform/portal/portal_session.h"
#include "platform/portal/restore_token_file.h"
#include "support/output_capture.h"
#include "support/private_session_bus.h"
#include "support/program_run.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

class PortalConsent : public ::testing::Test {
protected:
    std::unique_ptr<testing::ProgramRun> start_portal(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv{"/usr/bin/python3", testing::source_tree_file("tests/support/programs/fake_portal.py")};
        argv.insert(argv.end(), options.begin(), options.end());
        auto portal = std::make_unique<testing::ProgramRun>(argv, bus_.directory().path().string());
        EXPECT_TRUE(portal->wait_for_output("ready", 20)) << portal->error_output();
        return portal;
    }

    // Starts a session and tells why it failed: the stand-in shares no
    // monitor, so none gets further than the portal's answer.
    std::string start_session() {
        try {
            portal::PortalSession session;
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "started";
    }

    testing::PrivateSessionBus bus_;
};

TEST_F(PortalConsent, TheFirstRunAsksAndKeepsTheTokenTheNextUsesIt) {
    auto portal = start_portal();
    {
        testing::CoutCapture log;
        EXPECT_NE(start_session().find("没有共享任何显示器"), std::string::npos);
        EXPECT_NE(log.text().find("录制全部显示器的画面，并模拟键盘和鼠标"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("授权对话框"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("授权会保存下来"), std::string::npos) << log.text();
    }
    EXPECT_TRUE(portal->wait_for_output("start", 5));
    // Keyboard and pointer, kept until revoked; every monitor, with the pointer as metadata.
    EXPECT_NE(portal->output().find("devices 3 2 -\n"), std::string::npos) << portal->output();
    EXPECT_NE(portal->output().find("sources 1 True 4\n"), std::string::npos) << portal->output();
    EXPECT_EQ(portal::read_restore_token(), "token-1");

    {
        testing::CoutCapture log;
        start_session();
        EXPECT_NE(log.text().find("将使用上次保存的授权"), std::string::npos) << log.text();
    }
    EXPECT_NE(portal->output().find("devices 3 2 token-1\n"), std::string::npos) << portal->output();
    EXPECT_EQ(portal::read_restore_token(), "token-2");
}

// The user's own pointer is seen only where the streams can carry it, which
// the portal tells without a session (and so without a dialog).
TEST_F(PortalConsent, ThePointerIsSeenWhereThePortalSendsItBesideThePicture) {
    for (bool metadata : {true, false}) {
        auto portal = start_portal(metadata ? std::vector<std::string>{} : std::vector<std::string>{"--no-cursor-metadata"});
        EXPECT_EQ(portal::PortalDesktopAutomation().sees_user_pointer(), metadata);
        start_session();
        EXPECT_NE(portal->output().find(metadata ? "sources 1 True 4\n" : "sources 1 True None\n"), std::string::npos)
            << portal->output();
    }
}

TEST_F(PortalConsent, ARefusalSaysWhatToDo) {
    auto portal = start_portal({"--refuse"});
    std::string failure = start_session();
    EXPECT_NE(failure.find("远程桌面授权被拒绝了"), std::string::npos) << failure;
    EXPECT_NE(failure.find("请重新开始运行"), std::string::npos) << failure;
    EXPECT_EQ(portal::read_restore_token(), std::nullopt);
}

// A portal without a clipboard: pasting text fails, saying why.
TEST_F(PortalConsent, APortalWithoutAClipboardGivesAClipboardThatSaysPastingCannotWork) {
    auto portal = start_portal();
    try {
        portal::make_portal_clipboard()->set_text("你好");
        ADD_FAILURE() << "the text was set";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("粘贴文字（输入文字的步骤）不能用"), std::string::npos) << e.what();
    }
}

TEST_F(PortalConsent, WithoutAPortalTheTextNamesWhatToInstall) {
    std::string failure = start_session();
    EXPECT_NE(failure.find("xdg-desktop-portal-kde"), std::string::npos) << failure;
}

}  // namespace
}  // namespace tenvik
