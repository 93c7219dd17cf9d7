// The object table: slots, the full table and stored names.
#include "scene/objects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../support.h"

namespace kelp {
namespace {

TEST(ObjectTable, AddsAtTheEndAndReplacesTheLastWhenFull) {
  freshProgram();
  EXPECT_EQ(addObject("source ponctuelle", "source"), 1);
  EXPECT_TRUE(typeIs(1, "source ponctuelle"));
  EXPECT_TRUE(kindIs(1, "source"));
  objectCount = 1021;
  EXPECT_EQ(addObject("surface plane", "objet"), 1022);
  EXPECT_EQ(addObject("attenuateur", "attenuateur"), 1022);
  EXPECT_EQ(objectCount, 1022);
  EXPECT_TRUE(typeIs(1022, "attenuateur"));
}

TEST(ObjectTable, NamesAreCutTo32Characters) {
  freshProgram();
  const std::string forty(40, 'n');
  int slot = addObject(forty, "objetbmp");
  EXPECT_EQ(std::strlen(objectTypeName[slot]), 32u);
  EXPECT_TRUE(typeIs(slot, std::string(32, 'n').c_str()));
  EXPECT_FALSE(typeIs(slot, forty.c_str()));
}

}  // namespace
}  // namespace kelp
