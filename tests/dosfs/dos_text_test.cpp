/*
 * CR is dropped and Ctrl-Z (0x1A) ends the text on reading; writing turns LF into CR LF.
 */
#include "dosfs/dos_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DosText, DropsCrEndsAtCtrlZAndWritesCrLf) {
    EXPECT_EQ(dos::fromDosText("a\r\nb\r\n\x1a"
                               "after"),
              "a\nb\n");
    EXPECT_EQ(dos::fromDosText("no end"), "no end");
    EXPECT_EQ(dos::toDosText("a\nb\n"), "a\r\nb\r\n");
}

} // namespace
