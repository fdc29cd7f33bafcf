/*
 * Drives the demo's WinMain on the headless screen with typed text, Enter and Alt+F, printing the
 * screen along the way. It has no expectations on the output, so it only shows that the steps run
 * through.
 */
#include "demo/demo.h"
#include "drivers/headless/headless.h"

#include <gtest/gtest.h>
#include <iostream>

TEST(Smoke, DemoRuns) {
    drv::HeadlessDriver screen;
    screen.run(
        [] { return WinMain(reinterpret_cast<HINSTANCE>(1), nullptr, (LPSTR) "", SW_SHOWNORMAL); });
    std::cout << screen.screenString();
    for (auto& r : screen.attributeText())
        std::cout << r << "\n";
    screen.text("hello");
    screen.key(VK_RETURN);
    screen.text("world");
    // Input is handled before printing, so the output shows its effect.
    screen.runUntilIdle();
    std::cout << screen.screenString();
    screen.key('F', drv::ModAlt);
    screen.runUntilIdle();
    std::cout << screen.screenString();
    screen.key(VK_RETURN);
    screen.runUntilIdle();
    std::cout << screen.screenString();
    screen.text("FILE2");
    screen.key(VK_RETURN);
    screen.runUntilIdle();
    std::cout << screen.screenString() << screen.caretRow() << "," << screen.caretColumn() << "\n";
}
