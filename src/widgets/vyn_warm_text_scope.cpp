/*
 * Wraps one child in a zero-margin vertical layout, under a palette whose WindowText, Text and
 * ButtonText in the Active and Inactive groups are the theme's text colour, leaving the Disabled
 * group as it was. enabled walks the parent chain to find such a wrapper.
 */
#include "widgets/vyn_warm_text_scope.h"

#include "theme/vyn_theme.h"

#include <QVBoxLayout>

namespace vyn {

VynWarmTextScope::VynWarmTextScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , child_(child) {
    QPalette p = palette();
    const QColor text = VynTheme::color(VynTheme::text);
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, text);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_)
        layout->addWidget(child_);
}

bool VynWarmTextScope::enabled(const QWidget *widget) {
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<const VynWarmTextScope *>(w))
            return true;
    return false;
}

} // namespace vyn
