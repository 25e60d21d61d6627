/*
 * Checks the rules that decide which settings are complete and consistent. ActionNeeds and
 * ActionGiven both yield sets of the same bit flags, one for what an action requires and one for
 * what is filled in, and ActionPossible tells whether the first is covered by the second.
 */
#include "store/Settingsrules.h"

#include "gtest/gtest.h"

namespace qln {
namespace {

// Every action with what it needs, and what no action needs.
TEST(Settingsrules, EachActionNeedsItsFields) {
  // The indexes 0 and 20 lie just outside the 19 actions and need nothing, so they count as
  // possible.
  const struct {
    std::int32_t Index;
    int Needs;
  } cases[] = {
      {ActRemoveLine, NeedNothing},
      {ActInsertLineBefore, NeedNothing},
      {ActInsertLineAfter, NeedNothing},
      {ActReplaceLine, NeedNothing},
      {ActRemoveBeforePos1, NeedPosition1},
      {ActRemoveBetweenPos, NeedPosition1 | NeedPosition2},
      {ActRemoveAfterPos2, NeedPosition2},
      {ActInsertAtStart, NeedReplace},
      {ActInsertAtEnd, NeedReplace},
      {ActInsertAtPos1, NeedPosition1 | NeedReplace},
      {ActReplaceBetweenPos, NeedPosition1 | NeedPosition2 | NeedReplace},
      {ActRemoveBeforePattern, NeedPattern},
      {ActRemoveThroughPattern, NeedPattern},
      {ActRemovePattern, NeedPattern},
      {ActRemoveFromPattern, NeedPattern},
      {ActRemoveAfterPattern, NeedPattern},
      {ActInsertBeforePattern, NeedPattern | NeedReplace},
      {ActInsertAfterPattern, NeedPattern | NeedReplace},
      {ActReplacePattern, NeedPattern | NeedReplace},
      {0, NeedNothing},
      {20, NeedNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(ActionNeeds(c.Index), c.Needs);
    EXPECT_TRUE(ActionPossible(c.Index, c.Needs));
    // With nothing given, an action is possible exactly when it needs nothing.
    EXPECT_EQ(ActionPossible(c.Index, NeedNothing), c.Needs == NeedNothing);
  }
  EXPECT_EQ(ActionNeeds(FallbackAction), NeedNothing);
}

TEST(Settingsrules, GivenFieldsAreTheFilledOnes) {
  EXPECT_EQ(ActionGiven({}), NeedNothing);
  EXPECT_EQ(ActionGiven({.ACTpattern = u"a", .ACTpos2zero = 1}), NeedPattern | NeedPosition2);
  // A position given as 0 is given; one not given is not, whatever number it holds.
  EXPECT_EQ(ActionGiven({.ACTreplace = u"b", .ACTpos1zero = 1, .ACTpos2 = 7}), NeedReplace | NeedPosition1);
  // Position 1 and the replacement are given, but this action also needs position 2, so two of
  // three are not enough.
  EXPECT_FALSE(ActionPossible(ActReplaceBetweenPos, ActionGiven({.ACTreplace = u"b", .ACTpos1zero = 1})));
}

TEST(Settingsrules, OrderAndRowKinds) {
  EXPECT_TRUE(InOrder(3, 3));
  EXPECT_TRUE(InOrder(2, 3));
  EXPECT_FALSE(InOrder(4, 3));
  // Only SATisDir and SATsame decide here: a set SATaddPre does not help a row that is no
  // directory.
  EXPECT_TRUE(OffersPrefixSuffix({.SATisDir = 1}));
  EXPECT_FALSE(OffersPrefixSuffix({.SATisDir = 1, .SATsame = 1}));
  EXPECT_FALSE(OffersPrefixSuffix({.SATisDir = 0, .SATaddPre = 1}));
  EXPECT_EQ(RefusedInNames, u"\"'\\");
  // A character refused in names has to be refused in filters too; filters may refuse more.
  for (char16_t c : RefusedInNames) EXPECT_NE(RefusedInFilters.find(c), std::u16string_view::npos);
}

}  // namespace
}  // namespace qln
