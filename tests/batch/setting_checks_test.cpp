#include "batch/setting_checks.h"

#include <gtest/gtest.h>

namespace macbatch {
namespace {

// Each value a preset writes bare: what the reader would take, and what
// would break its file (a blank or ';' ending a dhcpd host name, a quote or
// ':' in a YAML key, a name longer than the kernel takes once numbered).
TEST(SettingChecks, AcceptWhatTheReaderTakesAndNothingElse) {
  struct Case {
    SettingCheck check;
    const char* value;
    bool fits;
  };
  const Case cases[] = {
      {SettingCheck::anyText, "a \"b\" ; c", true},
      {SettingCheck::namePrefix, "lan", true},
      {SettingCheck::namePrefix, "host-a.b_c", true},
      {SettingCheck::namePrefix, "abcdefghijk", true},
      {SettingCheck::namePrefix, "abcdefghijkl", false},
      {SettingCheck::namePrefix, "", false},
      {SettingCheck::namePrefix, "1host", false},
      {SettingCheck::namePrefix, "-host", false},
      {SettingCheck::namePrefix, "a b", false},
      {SettingCheck::namePrefix, "a;b", false},
      {SettingCheck::namePrefix, "a\"b", false},
      {SettingCheck::namePrefix, "a:b", false},
      {SettingCheck::namePrefix, "rack.a-", true},
      {SettingCheck::namePrefix, "rack..a", false},
      {SettingCheck::namePrefix, "h\xC3\xA9", false},
      {SettingCheck::interfaceName, "eth0.2", true},
      {SettingCheck::interfaceName, "br-lan", true},
      {SettingCheck::interfaceName, "abcdefghijklmno", true},
      {SettingCheck::interfaceName, "abcdefghijklmnop", false},
      {SettingCheck::interfaceName, "", false},
      {SettingCheck::interfaceName, "..", false},
      {SettingCheck::interfaceName, "a/b", false},
      {SettingCheck::interfaceName, "a b", false},
      {SettingCheck::interfaceName, "a'b", false},
      {SettingCheck::nodePath, "/soc/ethernet@ff0e0000", true},
      {SettingCheck::nodePath, "/ethernet-phy@0,1", true},
      {SettingCheck::nodePath, "/", false},
      {SettingCheck::nodePath, "gmac0", false},
      {SettingCheck::nodePath, "/soc/", false},
      {SettingCheck::nodePath, "/soc//eth", false},
      {SettingCheck::nodePath, "/soc/../eth", false},
      {SettingCheck::nodePath, "/soc/.", false},
      {SettingCheck::nodePath, "/a/b.c/d", true},
      {SettingCheck::nodePath, "/soc/eth\"; x", false},
      {SettingCheck::oneOf, "bridge", true},
      {SettingCheck::oneOf, "vepa", true},
      {SettingCheck::oneOf, "bri", false},
      {SettingCheck::oneOf, "bridge vepa", false},
      {SettingCheck::oneOf, "", false},
  };
  for (const Case& c : cases) {
    const auto problem = settingCheckProblem(c.check, c.value, "private vepa bridge");
    EXPECT_EQ(!problem.has_value(), c.fits) << c.value << ": " << problem.value_or("fits");
  }
}

}  // namespace
}  // namespace macbatch
