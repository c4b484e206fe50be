// The public header comes first and alone: it must compile on its own.
#include "ZEMKovexParser.h"

#include <gtest/gtest.h>

TEST(PublicHeader, DeclaresTheParser) {
  ZEMKovexParser* parser = new ZEMKovexParser;
  EXPECT_STREQ(parser->IsA(), "ZEMKovexParser");
  parser->Release();
}
