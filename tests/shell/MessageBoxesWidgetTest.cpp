// What escapes from a window command ends in the program's error box, once, and the window goes on.

#include "scan/Format.h"
#include "shell/MessageBoxes.h"
#include "tests/shell/MessageAnswers.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(MessageBoxesWidget, AGuardedCommandShowsWhatEscapesFromItInTheErrorBox) {
  TMessageAnswers answers;
  int ran = 0;
  RunGuarded(nullptr, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(answers.Asked.empty());

  RunGuarded(nullptr, [&] {
    ++ran;
    throw std::runtime_error("The disk is full.");
  });
  EXPECT_EQ(ran, 2);
  ASSERT_EQ(answers.Asked.size(), 1u);
  EXPECT_EQ(answers.Errors(), 1);
  EXPECT_EQ(answers.Asked[0].Text, QStringLiteral("The disk is full."));
  EXPECT_EQ(answers.Asked[0].Caption, ErrorCaption(2));
}
