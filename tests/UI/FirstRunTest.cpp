/*
 * Checks TakeFirstRun against a scratch key under HKEY_CURRENT_USER, once for each stored form of
 * the "Run" value, looking at both its answer and what it leaves in the registry. Store rebuilds
 * the key before a case and Stored reads it back as raw type and bytes, so a change of type shows
 * up as well as a change of text. Both use REG_NONE to mean that there is no value.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "FirstRun.h"

namespace {

const char kKey[] = "Software\\QuilloraTests\\FirstRun";

struct RunValue {
  DWORD type;
  std::string bytes;  // as stored, terminator included where there is one
};

// Null leaves no key at all, while REG_NONE leaves the key without a "Run" value. Deleting first
// keeps one case's value out of the next.
void Store(const RunValue* value) {
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  if (!value)
    return;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  if (value->type != REG_NONE)
    RegSetValueExA(key, "Run", 0, value->type,
                   reinterpret_cast<const BYTE*>(value->bytes.data()),
                   static_cast<DWORD>(value->bytes.size()));
  RegCloseKey(key);
}

// The stored "Run" as type and bytes; type REG_NONE when there is none.
RunValue Stored() {
  RunValue v{REG_NONE, {}};
  char data[16] = {};
  DWORD size = sizeof data;
  // A value longer than the 16-byte buffer fails to read and so comes back as REG_NONE.
  if (RegGetValueA(HKEY_CURRENT_USER, kKey, "Run", RRF_RT_ANY | RRF_NOEXPAND, &v.type, data,
                   &size) == ERROR_SUCCESS)
    v.bytes.assign(data, size);
  else
    v.type = REG_NONE;
  return v;
}

}  // namespace

TEST(FirstRun, OnlyTheTextZeroIsDueAndBecomesOne) {
  const DWORD zero = 0;
  struct Case {
    const char* name;
    bool keyExists;
    RunValue value;
    bool due;
  };
  // The explicit lengths take in the literal's terminator: std::string("0", 2) is the two bytes
  // '0' and NUL, as REG_SZ data is stored.
  const Case cases[] = {
      {"\"0\"", true, {REG_SZ, std::string("0", 2)}, true},
      {"\"1\"", true, {REG_SZ, std::string("1", 2)}, false},
      {"\"00\"", true, {REG_SZ, std::string("00", 3)}, false},
      {"empty text", true, {REG_SZ, std::string("", 1)}, false},
      {"number 0", true, {REG_DWORD, std::string(reinterpret_cast<const char*>(&zero), 4)}, false},
      {"no value", true, {REG_NONE, {}}, false},
      {"no key", false, {REG_NONE, {}}, false},
  };
  for (const Case& c : cases) {
    Store(c.keyExists ? &c.value : nullptr);
    EXPECT_EQ(TakeFirstRun(HKEY_CURRENT_USER, kKey), c.due) << c.name;
    const RunValue after = Stored();
    if (c.due) {
      EXPECT_EQ(after.type, static_cast<DWORD>(REG_SZ)) << c.name;
      EXPECT_EQ(after.bytes, std::string("1", 2)) << c.name;
      EXPECT_FALSE(TakeFirstRun(HKEY_CURRENT_USER, kKey)) << c.name << ": only once";
    } else {
      EXPECT_EQ(after.type, c.value.type) << c.name << ": nothing written";
      EXPECT_EQ(after.bytes, c.value.bytes) << c.name << ": nothing written";
    }
  }
  // Deletes the parent of kKey, so both levels go.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QuilloraTests");
}
