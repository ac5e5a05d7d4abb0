#include "batch/preset_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/quoted_text.h"

namespace macbatch {
namespace {

constexpr PresetSetting routerOsSettings[] = {
    {"interface", "the port the macvlans sit on (ether1)", true, std::nullopt, "", SettingCheck::anyText, ""},
    {"pppoe-user", "a PPPoE client on each macvlan, with this user", false, std::nullopt,
     "/interface pppoe-client add name=pppoe-out{n} interface=macvlan{n} user=\"{pppoe_user:routeros}\" "
     "password=\"{pppoe_password:routeros}\" disabled=no", SettingCheck::anyText, ""},
    {"pppoe-password", "the PPPoE clients' password", false, "", "", SettingCheck::anyText, ""},
};

constexpr PresetSetting openWrtSettings[] = {
    {"interface", "the device the macvlans sit on (eth0.2)", true, std::nullopt, "", SettingCheck::interfaceName, ""},
    {"proto", "the protocol of each interface", false, "dhcp", "", SettingCheck::anyText, ""},
};

constexpr PresetSetting netplanSettings[] = {
    {"name", "the interfaces' names, before their number from 0", false, "lan", "", SettingCheck::namePrefix, ""},
};

constexpr PresetSetting networkdSettings[] = {
    {"name", "the macvlans' names, before their number from 1", false, "macvlan", "", SettingCheck::namePrefix, ""},
    {"mode", "the macvlans' mode", false, "bridge", "", SettingCheck::oneOf, "private vepa bridge passthru source"},
};

constexpr PresetSetting hostSettings[] = {
    {"hostname", "the hosts' names, before their number from 1", false, "host", "", SettingCheck::namePrefix, ""},
};

constexpr PresetSetting libvirtSettings[] = {
    {"network", "the libvirt network of each interface", false, "default", "", SettingCheck::anyText, ""},
};

constexpr PresetSetting deviceTreeSettings[] = {
    {"node", "the path of the network node (/soc/ethernet@ff0e0000)", true, std::nullopt, "", SettingCheck::nodePath, ""},
};

constexpr std::array<Preset, 11> presetTable{{
    {"routeros-macvlan", "a RouterOS /interface macvlan add per address", "",
     "/interface macvlan add interface=\"{interface:routeros}\" mac-address={mac:colon} name=macvlan{n}", "", "",
     routerOsSettings, "", "", "", false},
    {"openwrt-macvlan", "UCI: a macvlan device and an interface on it per address", "",
     "config device\n"
     "\toption type 'macvlan'\n"
     "\toption ifname {interface:sh}\n"
     "\toption name 'macvlan{n}'\n"
     "\toption mode 'private'\n"
     "\toption macaddr '{mac:colon}'\n"
     "\n"
     "config interface 'vwan{n}'\n"
     "\toption device 'macvlan{n}'\n"
     "\toption proto {proto:sh}",
     "\n", "", openWrtSettings, "", "", "", false},
    // A flow mapping, one line per address, so that an empty batch is still a mapping netplan takes.
    {"netplan", "netplan: an interface matched by each address", "network:\n  version: 2\n  ethernets: {",
     "    {name}{i}: {{match: {{macaddress: \"{mac:colon}\"}}, set-name: \"{name:json}{i}\"}}", ",", "  }",
     netplanSettings, "", "", "", false},
    {"systemd-networkd", "systemd-networkd: a .netdev of kind macvlan per address", "",
     "# {name}{n}.netdev\n"
     "[NetDev]\n"
     "Name={name}{n}\n"
     "Kind=macvlan\n"
     "MACAddress={mac:colon}\n"
     "\n"
     "[MACVLAN]\n"
     "Mode={mode}",
     "\n", "", networkdSettings, "", "", "", false},
    {"kea-reservations", "Kea: a JSON array of reservations by hw-address", "[",
     "  {{ \"hw-address\": \"{mac:colon}\", \"hostname\": \"{hostname:json}{n}\" }}", ",", "]", hostSettings, "", "", "", false},
    {"dhcpd-hosts", "ISC dhcpd: a host entry per address", "",
     "host {hostname}{n} {{\n"
     "  hardware ethernet {mac:colon};\n"
     "}}",
     "", "", hostSettings, "", "", "", false},
    {"libvirt", "libvirt: an <interface> element per address", "",
     "<interface type='network'>\n"
     "  <source network='{network:xml}'/>\n"
     "  <mac address='{mac:colon}'/>\n"
     "  <model type='virtio'/>\n"
     "</interface>",
     "", "", libvirtSettings, "", "", "", false},
    {"uboot-env", "U-Boot environment: ethaddr, eth1addr ... (a board per unit)", "",
     "eth{i:nonzero}addr={mac:colon}", "", "", {}, "eth{k}addr={{mac{k}:colon}}", "ethaddr={mac:colon}", "\n", false},
    {"device-tree", "device-tree overlay: local-mac-address on a node, one address an overlay",
     "/dts-v1/;\n/plugin/;\n\n/ {",
     "\tfragment@{i} {{\n"
     "\t\ttarget-path = \"{node:json}\";\n"
     "\t\t__overlay__ {{\n"
     "\t\t\tlocal-mac-address = [{octets}];\n"
     "\t\t}};\n"
     "\t}};",
     "", "};", deviceTreeSettings, "", "", "", true},
    {"zpl", "ZPL: a label per address or unit: text, Code 128, QR code, tag", "",
     "^XA\n"
     "^FO50,40^A0N,40,40^FD{mac:colon}^FS\n"
     "^FO50,100^BY2^BCN,80,Y,N,N^FD{mac:bare}^FS\n"
     "^FO50,230^BQN,2,5^FDQA,{mac:colon}^FS\n"
     "^XZ",
     "", "", {}, "",
     // A board's label also carries its tag (a serial), in UTF-8 (^CI28), hex-escaped after ^FH.
     "^XA\n"
     "^CI28\n"
     "^FO50,40^A0N,40,40^FD{mac:colon}^FS\n"
     "^FO50,100^BY2^BCN,80,Y,N,N^FD{mac:bare}^FS\n"
     "^FO50,230^BQN,2,5^FDQA,{mac:colon}^FS\n"
     "^FO250,250^A0N,30,30^FH^FD{tag:zpl}^FS\n"
     "^XZ",
     "", false},
    {"csv", "CSV: place, address and organisation, with a header line", "n,address,vendor",
     "{n},{mac},{vendor:csv}", "", "", {}, "", "", "", false},
}};

bool sameSetting(std::string_view a, std::string_view b) { return templateFieldName(a) == templateFieldName(b); }

}  // namespace

std::span<const Preset> presets() { return presetTable; }

const Preset* presetNamed(std::string_view name) {
  const auto found =
      std::find_if(presetTable.begin(), presetTable.end(), [&](const Preset& preset) { return preset.name == name; });
  return found == presetTable.end() ? nullptr : &*found;
}

std::variant<std::string, TemplateProblem> presetTemplate(const Preset& preset, TemplateContext& context) {
  const bool units = context.hasTag || context.unitAddresses > 0;
  std::string text(units && !preset.unitTemplate.empty() ? preset.unitTemplate : preset.addressTemplate);
  for (const PresetSetting& setting : preset.settings) {
    const auto givenValue = std::find_if(context.settings.begin(), context.settings.end(),
                                         [&](const TemplateSetting& s) { return sameSetting(s.name, setting.name); });
    const bool given = givenValue != context.settings.end();
    if (given) {
      // A required value names something the text cannot do without (the port, the node).
      auto why = setting.required && givenValue->value.empty()
                     ? std::optional<std::string>("it is required, and cannot be empty")
                     : settingCheckProblem(setting.check, givenValue->value, setting.choices);
      if (why) {
        TemplateProblem problem;
        problem.message = "--set " + quotedText(givenValue->name) + ": " + quotedInput(givenValue->value) +
                          " does not fit --preset " + std::string(preset.name) + ": " + *why;
        return problem;
      }
    }
    if (!given && setting.required) {
      TemplateProblem problem;
      problem.message = "--preset " + std::string(preset.name) + " needs --set " + std::string(setting.name) +
                        "=VALUE: " + std::string(setting.meaning);
      return problem;
    }
    if (!given && setting.defaultValue) {
      context.settings.push_back({std::string(setting.name), std::string(*setting.defaultValue)});
    }
    if ((given || setting.defaultValue) && !setting.addedLines.empty()) {
      text += '\n';
      text += setting.addedLines;
    }
    context.knownSettings.emplace_back(setting.name);
  }
  if (!preset.unitAddressLine.empty()) {
    for (std::size_t k = 1; k <= context.unitAddresses; ++k) {
      text += '\n';
      text += fmt::format(fmt::runtime(preset.unitAddressLine), fmt::arg("k", k));
    }
  }
  return text;
}

std::string presetListing() {
  std::string text;
  for (const Preset& preset : presetTable) {
    text += fmt::format("{:<18}{}\n", preset.name, preset.summary);
    for (const PresetSetting& setting : preset.settings) {
      std::string how = setting.required ? "required" : "optional";
      if (setting.defaultValue) how = fmt::format("default '{}'", *setting.defaultValue);
      text += fmt::format("  --set {}=VALUE ({}): {}\n", setting.name, how, setting.meaning);
    }
  }
  return text;
}

}  // namespace macbatch
