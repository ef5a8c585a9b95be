// The X server the window tests start: it is let tell its display number whole, and it
// keeps what its clients left on it when the last of them leaves. A server that starts
// over then drops every connection still being made, and a window manager that was
// connecting ends at once; so does one started on a server that ended because its
// answer was cut off.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "WaitFor.h"
#include "XDesktop.h"

namespace xdesktop_server {

TEST(XServerOnXServer, KeepsTheRootWindowsPropertiesWhenItsLastClientLeaves)
{
    if (const QString skip = quillon::test::XDesktopSkipReason(); !skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(quillon::test::StartXDesktop().toStdString(), "");
    int display = -1;
    pid_t server = 0;
    ASSERT_EQ(quillon::test::StartSpareServer(display, server).toStdString(), "");
    const std::string name = ":" + std::to_string(display);
    const char mark[] = "QUILLON_TEST_MARK";
    const char text[] = "kept";
    // The only client marks the root window and leaves.
    {
        xcb_connection_t *c = xcb_connect(name.c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(c), 0) << name;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof mark - 1, mark), nullptr);
        ASSERT_NE(atom, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8, sizeof text - 1, text);
        free(atom);
        // A round trip: the server has the property before the client leaves.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
    // The next client finds it.
    xcb_connection_t *c = xcb_connect(name.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0) << name;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof mark - 1, mark), nullptr);
    std::string found;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t *p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_STRING, 0, 16), nullptr);
        if (p) found.assign(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
        free(p);
    }
    free(atom);
    xcb_disconnect(c);
    quillon::test::StopSpareServer(server);
    EXPECT_EQ(found, text);
}

// A stand-in server that writes its display number and its new line as the server
// does, one after the other, with the gap a loaded machine may leave between them;
// once both are written it marks so and runs on.
TEST(XServerOnXServer, IsLetWriteItsWholeAnswerAndRunsOn)
{
    if (const QString skip = quillon::test::XDesktopSkipReason(); !skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
    ASSERT_EQ(quillon::test::StartXDesktop().toStdString(), "");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("server"));
    const QString whole = folder.filePath(QStringLiteral("whole"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/bash\n"
                                "for a in \"$@\"; do\n"
                                "  [ \"$previous\" = -displayfd ] && fd=$a\n"
                                "  case $a in :*) number=${a#:} ;; esac\n"
                                "  previous=$a\n"
                                "done\n"
                                "printf '%s' \"$number\" >&\"$fd\" || exit 1\n"
                                "sleep 0.5\n"
                                "printf '\\n' >&\"$fd\" || exit 1\n"
                                "touch '%1'\n"
                                "exec sleep 600\n")
                     .arg(whole)
                     .toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    int display = -1;
    pid_t server = 0;
    ASSERT_EQ(quillon::test::StartSpareServer(display, server, program).toStdString(), "");
    bool ended = false;
    int status = 0;
    EXPECT_TRUE(quillon::test::WaitFor([&] {
        ended = waitpid(server, &status, WNOHANG) == server;
        return ended || QFileInfo::exists(whole);
    }));
    EXPECT_FALSE(ended) << "it ended (its answer was cut off)";
    EXPECT_TRUE(QFileInfo::exists(whole));
    if (!ended) quillon::test::StopSpareServer(server);
}

} // namespace xdesktop_server
