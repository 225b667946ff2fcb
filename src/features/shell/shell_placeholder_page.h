#pragma once

#include <QVariantMap>
#include <QWidget>

#include <functional>

namespace vyn {

// The plain page of a destination whose screen is not part of the program yet. It takes the values the real
// screen will be built with, keeps them readable, and follows `setActive` like the screens that are told
// whether they are shown.
class ShellPlaceholderPage : public QWidget {
    Q_OBJECT

public:
    ShellPlaceholderPage(int destinationIndex, QVariantMap constructorValues, QWidget *parent = nullptr);

    int destinationIndex() const { return destinationIndex_; }
    // The named constructor values of the real screen ("isActive", "service.scanTimeout", ...); durations in
    // milliseconds.
    const QVariantMap &constructorValues() const { return values_; }

    bool isActive() const { return values_.value(QStringLiteral("isActive")).toBool(); }
    void setActive(bool active);
    // How often the active flag changed since the page was built.
    int activeChanges() const { return activeChanges_; }

    // The technical centre's callback that opens the stress test; empty on the other pages.
    void setOnOpenStress(std::function<void()> onOpenStress) { onOpenStress_ = std::move(onOpenStress); }
    void openStress() const {
        if (onOpenStress_)
            onOpenStress_();
    }

private:
    int destinationIndex_;
    QVariantMap values_;
    int activeChanges_ = 0;
    std::function<void()> onOpenStress_;
};

} // namespace vyn
