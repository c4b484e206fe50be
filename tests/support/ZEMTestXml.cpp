/*
 * Turns a test's XML text into an element tree the caller owns, and reports a parse error as a
 * test failure.
 */
#include "ZEMTestXml.h"

#include <gtest/gtest.h>

#include "ZEMLightXmlElementFactory.h"

std::unique_ptr<ZEMLightXmlElementItf> ZEMParseTestXml(const std::string& text) {
  ZEMLightXmlElementItf* root = nullptr;
  std::string error;
  HRESULT status = ZEMLightXmlParse(text.data(), text.size(), root, &error);
  EXPECT_EQ(status, S_OK) << error << "\n" << text;
  return std::unique_ptr<ZEMLightXmlElementItf>(root);
}
