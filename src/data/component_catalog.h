#pragma once

#include <QList>
#include <QString>

namespace vyn {

// The two kinds of part the built-in catalog lists.
enum class ComponentCategory { cpu, gpu };

// Plural heading of a category: "Processadores", "Placas de vídeo".
QString label(ComponentCategory category);
// "ComponentCategory.cpu" / "ComponentCategory.gpu".
QString toString(ComponentCategory category);

// One display metric of a catalog item: an upper-case caption and its value text.
struct ComponentMetric {
    QString label;
    QString value;

    friend bool operator==(const ComponentMetric &, const ComponentMetric &) = default;
};

// One read-only catalog item. `family` joins architecture and platform parts with " · "; the socket and the
// memory generation are read back out of it.
struct ComponentSpec {
    ComponentCategory category = ComponentCategory::cpu;
    QString name;
    QString family;
    QList<ComponentMetric> metrics; // always six, in display order
    QString vendor;
    QString officialUrl;
    int benchmarkScore = 0; // PassMark CPU Mark or G3D Mark
    QString benchmarkUrl;

    friend bool operator==(const ComponentSpec &, const ComponentSpec &) = default;
};

// The built-in list of 92 desktop processors and graphics cards, built on first use and never changed.
class ComponentCatalog {
public:
    ComponentCatalog() = delete;

    // Every item in catalog order; the same list on every call.
    static const QList<ComponentSpec> &items();
    // A new list with the items of one category, in catalog order.
    static QList<ComponentSpec> forCategory(ComponentCategory category);
    // A clock in GHz with two decimals and a decimal comma: 3.9 gives "3,90".
    static QString clock(double ghz);
};

// Name folding used by every catalog look-up: lower-case every letter (accented ones included), turn each run
// of characters outside a-z and 0-9 into one blank, trim. "Intel(R) Core(TM) i5-12400F" gives "intel r core
// tm i5 12400f".
QString foldPartName(const QString &text);

} // namespace vyn
