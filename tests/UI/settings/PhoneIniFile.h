/*
 * Deletes the profile file before and after a test, and lets the test write keys, read them back
 * or take the raw text. Deletion goes by m_dir while the other helpers go by PhoneIniPath(), so
 * both must name one file, or settings would pass from test to test.
 */
#pragma once
// "Phone.ini" lives beside the test program; each test starts without one.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "AppDirectory.h"
#include "PhoneIni.h"

class PhoneIniFile : public testing::Test {
protected:
  void SetUp() override {
    m_dir = GetAppDirectory();
    DeleteFileA((m_dir + "\\Phone.ini").c_str());
  }
  void TearDown() override { DeleteFileA((m_dir + "\\Phone.ini").c_str()); }
  void Set(const char* key, const char* value) {
    WritePrivateProfileStringA("quillora", key, value, PhoneIniPath().c_str());
  }
  // The fallback text tells a missing key from one that is present but empty.
  std::string Get(const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA("quillora", key, "<none>", value, sizeof value,
                             PhoneIniPath().c_str());
    return value;
  }
  std::string FileText() {
    std::ifstream in(PhoneIniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string m_dir;
};
