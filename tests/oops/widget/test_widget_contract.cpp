// What the plug-ins use of the widget and gadget classes, run by a plug-in
// written in C that is loaded by name, as the plug-ins are.
#include "widget_fixture.h"

#include <dlfcn.h>
#include <string>

using namespace wtest;

TEST_F(WidgetTest, APluginInCUsesTheWidgetAndGadgetServices) {
    const std::string path = std::string(KX_TEST_PLUGIN_DIR) + "/libkxtest_widgets.so";
    // The window library's classes, as an application has them.
    ASSERT_EQ(KxRegisterIconClass(&app), 1);
    ASSERT_EQ(KxRegisterOSGadgetClass(&app), 1);
    KxLIBNODE *lib = KxLibraryOpen(&app, path.c_str(), 0, nullptr);
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(KxClassFind(KxGADGET_CLID), nullptr);
    using Contract = int (*)(KxAPP *, char *, int);
    auto contract = reinterpret_cast<Contract>(dlsym(lib->handle, "kxtest_widget_contract"));
    ASSERT_NE(contract, nullptr);
    char failure[256];
    EXPECT_EQ(contract(&app, failure, sizeof failure), 0) << failure;
    EXPECT_TRUE(reports().empty()) << reports().front().text;
}
