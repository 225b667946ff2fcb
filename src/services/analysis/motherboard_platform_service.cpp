/*
 * Recognises the chipset code in a motherboard name, labels the board's platform and judges
 * whether a catalog processor runs on that chipset. evaluateCpu detects the chipset and derives a
 * family key from the processor name with cpuFamily. support then dispatches on the key's prefix
 * to the FX, Ryzen, Xeon or Intel rules, which answer compatible, bios, blocked or unknown, and
 * each answer becomes a check level with a Portuguese message. inspect reuses the same detection
 * with platformGroups to name the platform, and falls back to the scanned socket. The lookup
 * tables are function-local statics built on first use.
 */
#include "services/analysis/motherboard_platform_service.h"

#include "domain/hardware_inventory.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace vyn {

namespace {

// Whether a processor family runs on a chipset.
enum class PlatformSupport {
    compatible,
    bios, // works with a suitable board revision or firmware version
    // The chipset's platform does not take the family.
    blocked,
    // No table covers this chipset and family pair.
    unknown,
};

struct PlatformGroup {
    QStringList chipsets;
    QString label;
};

const QList<PlatformGroup> &platformGroups() {
    static const QList<PlatformGroup> groups = {
        {{"970", "990X", "990FX"}, QStringLiteral("AMD AM3+")},
        {{"A320", "B350", "X370", "B450", "X470", "A520", "B550", "X570"}, QStringLiteral("AMD AM4")},
        {{"A620", "B650", "B650E", "X670", "X670E", "B840", "B850", "X870", "X870E"},
         QStringLiteral("AMD AM5")},
        {{"H61", "B75", "Z77"}, QStringLiteral("Intel LGA1155")},
        {{"H81", "B85", "H87", "Z87", "H97", "Z97"}, QStringLiteral("Intel LGA1150")},
        {{"H110", "B150", "H170", "Z170", "B250", "H270", "Z270"},
         QStringLiteral("Intel LGA1151 · 6ª/7ª geração")},
        {{"H310", "B360", "B365", "H370", "Z370", "Z390"}, QStringLiteral("Intel LGA1151 · 8ª/9ª geração")},
        {{"H410", "B460", "H470", "Z490", "H510", "B560", "H570", "Z590"}, QStringLiteral("Intel LGA1200")},
        {{"H610", "B660", "H670", "Z690", "B760", "H770", "Z790"}, QStringLiteral("Intel LGA1700")},
        {{"H810", "B860", "H870", "Z890"}, QStringLiteral("Intel LGA1851")},
        {{"X99"}, QStringLiteral("Intel LGA2011-3")},
        {{"X79"}, QStringLiteral("Intel LGA2011")},
        {{"X299"}, QStringLiteral("Intel LGA2066")},
    };
    return groups;
}

// One generation's support within a group of Intel chipsets; `only` narrows it to some chipsets of the group.
struct IntelEntry {
    int generation;
    PlatformSupport support;
    QStringList only;
};

// A group of Intel chipsets: the listed generations get their support, every other generation is blocked.
struct IntelGroup {
    QStringList chipsets;
    QList<IntelEntry> entries;
};

// A chipset's first group decides, and inside it entries are tried in order. The first entry whose
// generation matches wins, provided its only list is empty or names the chipset. Example: H61 with
// generation 3 skips the generation 2 entry and the compatible 3 entry limited to B75 and Z77, and
// gets bios. A generation the group does not list, such as 11 on H410, is blocked.
const QList<IntelGroup> &intelGroups() {
    using enum PlatformSupport;
    static const QList<IntelGroup> groups = {
        {{"H61", "B75", "Z77"}, {{2, compatible, {}}, {3, compatible, {"B75", "Z77"}}, {3, bios, {"H61"}}}},
        {{"H81", "B85", "H87", "Z87", "H97", "Z97"}, {{4, compatible, {}}, {5, bios, {}}}},
        {{"H110", "B150", "H170", "Z170", "B250", "H270", "Z270"},
         {{6, compatible, {}},
          {7, compatible, {"B250", "H270", "Z270"}},
          {7, bios, {"H110", "B150", "H170", "Z170"}}}},
        {{"H310", "B360", "B365", "H370", "Z370", "Z390"}, {{8, compatible, {}}, {9, bios, {}}}},
        {{"H410", "B460", "H470", "Z490"}, {{10, compatible, {}}}},
        {{"H510", "B560", "H570", "Z590"}, {{10, compatible, {}}, {11, compatible, {}}}},
        {{"H610", "B660", "H670", "Z690"}, {{12, compatible, {}}, {13, bios, {}}, {14, bios, {}}}},
        {{"B760", "H770", "Z790"}, {{12, compatible, {}}, {13, compatible, {}}, {14, bios, {}}}},
    };
    return groups;
}

// Checked only for the intel-ultra-200 family. These chipsets appear in no Intel group, so a
// numbered generation on them comes out unknown.
const QStringList &coreUltraChipsets() {
    static const QStringList chipsets = {"H810", "B860", "H870", "Z890"};
    return chipsets;
}

// Support of the four Xeon families, in the order of `xeonFamilies`, on a group of chipsets.
struct XeonRow {
    QStringList chipsets;
    QList<PlatformSupport> support;
};

// A family's index here is its column in XeonRow::support, so every row needs four entries in this
// order.
const QStringList &xeonFamilies() {
    static const QStringList families = {"xeon-e5-v3", "xeon-e5-v4", "xeon-e3-v2", "xeon-e3-v3"};
    return families;
}

// Example: xeon-e3-v2 is column 2, so on Z77 it gets bios. A chipset in no row, such as B550,
// gives unknown.
const QList<XeonRow> &xeonRows() {
    using enum PlatformSupport;
    static const QList<XeonRow> rows = {
        {{"X99"}, {compatible, bios, blocked, blocked}},
        {{"X79"}, {blocked, blocked, unknown, blocked}},
        {{"H61", "B75", "Z77"}, {blocked, blocked, bios, blocked}},
        {{"H81", "B85", "H87", "Z87", "H97", "Z97"}, {blocked, blocked, blocked, bios}},
    };
    return rows;
}

// any ignores the G suffix, with requires a G model and without excludes one.
enum class Apu { any, with, without };

// Ryzen series digits from `lowest` to `highest`, restricted to G models or to the others by `apu`.
struct AmdRule {
    // Inclusive bounds on the series digit, which is the first digit of the model number ("5" for
    // a 5600).
    int lowest;
    int highest;
    Apu apu;
    PlatformSupport support;
};

// A group of AMD chipsets: the first rule that covers the series gives the support, else `otherwise`.
struct AmdGroup {
    QStringList chipsets;
    QList<AmdRule> rules;
    PlatformSupport otherwise;
};

// Rules are tried in order, so am5OnlySeries must precede the wider ranges in the AM4 groups: on
// B550 a series 7 would otherwise fall inside 4–9 and count as compatible. In the B450 group the
// blocked rule for series 1 likewise shadows the 0–4 range. The AM5 group accepts only series 7–9,
// so a Ryzen 5600 on B650 is blocked.
const QList<AmdGroup> &amdGroups() {
    using enum PlatformSupport;
    // Ryzen 7000 and later are AM5 processors: no AM4 chipset takes them, whatever its firmware.
    const AmdRule am5OnlySeries{7, 9, Apu::any, blocked};
    static const QList<AmdGroup> groups = {
        {{"A620", "B650", "B650E", "X670", "X670E", "B840", "B850", "X870", "X870E"},
         {{7, 9, Apu::any, compatible}},
         blocked},
        {{"B550", "A520"},
         {am5OnlySeries, {4, 9, Apu::any, compatible}, {3, 3, Apu::without, compatible}},
         blocked},
        {{"X570"}, {am5OnlySeries, {3, 9, Apu::any, compatible}, {2, 2, Apu::without, compatible}}, blocked},
        {{"B450", "X470"},
         {am5OnlySeries, {1, 1, Apu::any, blocked}, {0, 4, Apu::any, compatible}, {5, 9, Apu::any, bios}},
         blocked},
        {{"A320", "B350", "X370"},
         {am5OnlySeries,
          {0, 2, Apu::any, compatible},
          {3, 3, Apu::with, compatible},
          {3, 3, Apu::without, bios},
          {4, 9, Apu::any, bios}},
         bios},
    };
    return groups;
}

// The Core Ultra key is tested first because its trailing 200 would otherwise parse as a
// generation. A chipset in no Intel group, such as X99 or any AMD chipset, gives unknown for a
// numbered generation.
PlatformSupport intelSupport(const QString &chipset, const QString &family) {
    if (family == QLatin1String("intel-ultra-200")) {
        return coreUltraChipsets().contains(chipset) ? PlatformSupport::compatible : PlatformSupport::blocked;
    }
    bool isNumber = false;
    // The generation is the text after the last hyphen: "intel-12" gives 12. A non-numeric tail
    // gives unknown.
    const int generation = family.section(u'-', -1).toInt(&isNumber);
    if (!isNumber) {
        return PlatformSupport::unknown;
    }
    for (const IntelGroup &group : intelGroups()) {
        if (!group.chipsets.contains(chipset)) {
            continue;
        }
        for (const IntelEntry &entry : group.entries) {
            if (entry.generation == generation && (entry.only.isEmpty() || entry.only.contains(chipset))) {
                return entry.support;
            }
        }
        // The chipset's group was found but lists no entry for this generation, so the result is
        // blocked rather than unknown.
        return PlatformSupport::blocked;
    }
    return PlatformSupport::unknown;
}

PlatformSupport xeonSupport(const QString &chipset, const QString &family) {
    // indexOf gives -1 for a family that is not in xeonFamilies.
    const qsizetype column = xeonFamilies().indexOf(family);
    if (column < 0) {
        return PlatformSupport::unknown;
    }
    for (const XeonRow &row : xeonRows()) {
        if (row.chipsets.contains(chipset)) {
            return row.support.at(column);
        }
    }
    return PlatformSupport::unknown;
}

PlatformSupport amdSupport(const QString &chipset, const QString &family) {
    // Drops the six characters of "ryzen-", a prefix that support has already confirmed. Example:
    // "ryzen-5-apu" leaves "5-apu", giving series 5 with apu true.
    const QString afterPrefix = family.mid(QStringLiteral("ryzen-").size());
    if (afterPrefix.isEmpty() || !afterPrefix.at(0).isDigit()) {
        return PlatformSupport::unknown;
    }
    const int series = afterPrefix.at(0).digitValue();
    const bool apu = family.endsWith(QLatin1String("-apu"));
    for (const AmdGroup &group : amdGroups()) {
        if (!group.chipsets.contains(chipset)) {
            continue;
        }
        for (const AmdRule &rule : group.rules) {
            // Apu::with passes only an APU and Apu::without only a non-APU.
            const bool apuFits = rule.apu == Apu::any || (rule.apu == Apu::with) == apu;
            if (series >= rule.lowest && series <= rule.highest && apuFits) {
                return rule.support;
            }
        }
        return group.otherwise;
    }
    return PlatformSupport::unknown;
}

PlatformSupport support(const QString &chipset, const QString &family) {
    // FX processors are tested by chipset prefix rather than a table. 970, 990X and 990FX pass,
    // and every other chipset is blocked.
    if (family == QLatin1String("amd-fx")) {
        return chipset.startsWith(QLatin1String("970")) || chipset.startsWith(QLatin1String("990"))
                   ? PlatformSupport::compatible
                   : PlatformSupport::blocked;
    }
    // Dispatch is by the key's prefix, and a key with none of these prefixes is unknown.
    if (family.startsWith(QLatin1String("ryzen-"))) {
        return amdSupport(chipset, family);
    }
    if (family.startsWith(QLatin1String("xeon-"))) {
        return xeonSupport(chipset, family);
    }
    if (family.startsWith(QLatin1String("intel-"))) {
        return intelSupport(chipset, family);
    }
    return PlatformSupport::unknown;
}

// The family key of a catalog processor ("intel-12", "ryzen-5-apu", "xeon-e5-v4", "amd-fx"), or the empty
// text.
QString cpuFamily(const ComponentSpec &processor) {
    // Example: "I7-12700K" captures 12700, which has five digits, so the generation is 12.
    // "I7-9700K" captures 9700 and gives 9.
    static const QRegularExpression intelCore(QStringLiteral("I[3579]-(\\d+)"));
    // The key takes the first digit of the four-digit model, not the tier after "RYZEN": "RYZEN 5
    // 7600X" becomes ryzen-7. "RYZEN 5 5600G" becomes ryzen-5-apu because its suffix starts with
    // G, while "5700X3D" gives ryzen-5 with no APU mark.
    static const QRegularExpression ryzen(QStringLiteral("RYZEN\\s+[3579]\\s+(\\d{4})([A-Z0-9]*)"));
    const QString name = processor.name.toUpper();
    // Tested first, so every name containing "CORE ULTRA" gets the single Core Ultra key whatever
    // the model.
    if (name.contains(QLatin1String("CORE ULTRA"))) {
        return QStringLiteral("intel-ultra-200");
    }
    const bool xeonE5 = name.contains(QLatin1String("XEON E5-"));
    const bool xeonE3 = name.contains(QLatin1String("XEON E3-"));
    // Versions are tested as " V4", " V3" and " V2" with a leading space. An E5 or E3 name without
    // one of the listed versions falls through to the later tests.
    if (xeonE5 && name.contains(QLatin1String(" V4"))) {
        return QStringLiteral("xeon-e5-v4");
    }
    if (xeonE5 && name.contains(QLatin1String(" V3"))) {
        return QStringLiteral("xeon-e5-v3");
    }
    if (xeonE3 && name.contains(QLatin1String(" V3"))) {
        return QStringLiteral("xeon-e3-v3");
    }
    if (xeonE3 && name.contains(QLatin1String(" V2"))) {
        return QStringLiteral("xeon-e3-v2");
    }
    if (const QRegularExpressionMatch match = intelCore.match(name); match.hasMatch()) {
        const QString digits = match.captured(1);
        const QString generation = digits.left(digits.size() < 5 ? 1 : 2);
        return QStringLiteral("intel-") + QString::number(generation.toInt());
    }
    if (const QRegularExpressionMatch match = ryzen.match(name); match.hasMatch()) {
        const bool apu = match.captured(2).startsWith(u'G');
        return QStringLiteral("ryzen-") + match.captured(1).left(1) +
               (apu ? QStringLiteral("-apu") : QString());
    }
    // FX is tested last, after the Intel and Ryzen patterns have failed.
    if (name.contains(QLatin1String("FX-"))) {
        return QStringLiteral("amd-fx");
    }
    return {};
}

// An empty chipset, or one in no platform group, leaves the scanned socket as the label.
QString platformLabel(const QString &chipset, const QString &socket) {
    if (chipset.isEmpty()) {
        return socket;
    }
    for (const PlatformGroup &group : platformGroups()) {
        if (group.chipsets.contains(chipset)) {
            return group.label;
        }
    }
    return socket;
}

} // namespace

QString MotherboardPlatformService::detectChipset(const QString &motherboard) const {
    static const QRegularExpression chipsetCode(
        QStringLiteral("\\b(970|990X|990FX|X99|X79|X299|A320|B350|X370|B450|X470|A520|B550|X570|A620|B650E?|"
                       "X670E?|B840|B850|X870E?|"
                       "H61|B75|Z77|H81|B85|H87|Z87|H97|Z97|H110|B150|H170|Z170|B250|H270|Z270|H310|B360|"
                       "B365|H370|Z370|Z390|H410|"
                       "B460|H470|Z490|H510|B560|H570|Z590|H610|B660|H670|Z690|B760|H770|Z790|H810|B860|H870|"
                       "Z890)(?:M|I)?\\b"));
    const QString text = motherboard.toUpper().replace(u'-', u' ');
    // The first match in the name is returned. With no match, captured(1) is the empty text, which
    // the callers treat as an undetected chipset.
    return chipsetCode.match(text).captured(1);
}

MotherboardProfile MotherboardPlatformService::inspect(const HardwareInventory &inventory) const {
    const QString chipset = detectChipset(inventory.motherboard);
    return MotherboardProfile{chipset, platformLabel(chipset, inventory.cpuSocket)};
}

CompatibilityCheck MotherboardPlatformService::evaluateCpu(const HardwareInventory &inventory,
                                                           const ComponentSpec &processor) const {
    const QString title = QStringLiteral("Chipset e geração");
    const QString &name = processor.name;
    const QString chipset = detectChipset(inventory.motherboard);
    // Without a chipset there is nothing to look up, so the check is unknown. It names the board,
    // or a placeholder when the board name is empty.
    if (chipset.isEmpty()) {
        const QString board = inventory.motherboard.isEmpty() ? QStringLiteral("Placa-mãe não identificada")
                                                              : inventory.motherboard;
        return {title,
                board + QStringLiteral(": confirme a lista de CPUs e a versão mínima da BIOS no fabricante."),
                CompatibilityLevel::unknown};
    }
    const QString family = cpuFamily(processor);
    // A processor name that cpuFamily cannot classify gives unknown even when the chipset is
    // known.
    if (family.isEmpty()) {
        return {title,
                chipset + QStringLiteral(" detectado, mas a geração de ") + name +
                    QStringLiteral(" é incerta."),
                CompatibilityLevel::unknown};
    }
    switch (support(chipset, family)) {
    case PlatformSupport::compatible:
        return {title, chipset + QStringLiteral(" aceita a família de ") + name + QStringLiteral("."),
                CompatibilityLevel::compatible};
    case PlatformSupport::bios:
        // The bios outcome also changes the title, to "Chipset e BIOS", and is reported as a
        // warning.
        return {QStringLiteral("Chipset e BIOS"),
                chipset + QStringLiteral(" pode aceitar ") + name +
                    QStringLiteral(", mas exige confirmação da revisão da placa e da versão da BIOS."),
                CompatibilityLevel::warning};
    case PlatformSupport::blocked:
        return {title,
                chipset + QStringLiteral(" não pertence à plataforma suportada por ") + name +
                    QStringLiteral(", mesmo que o encaixe físico pareça igual."),
                CompatibilityLevel::blocked};
    case PlatformSupport::unknown:
        // unknown leaves the switch and reaches the generic unknown message below.
        break;
    }
    return {title,
            chipset + QStringLiteral(
                          " foi detectado, mas esta combinação ainda precisa ser confirmada no fabricante."),
            CompatibilityLevel::unknown};
}

} // namespace vyn
