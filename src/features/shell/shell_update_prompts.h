#pragma once

#include "domain/app_update.h"
#include "services/update/app_update_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QProgressBar;

namespace vyn {

class VynStatusBadge;
class VynText;

// The size text of a release or a download: "TAMANHO NÃO INFORMADO" below 1 byte, else megabytes of 2^20
// bytes with one decimal below 10 MB and none from 10 MB ("5.3 MB", "85 MB").
QString updateSizeText(qint64 bytes);


// The top bar's update control, rebuilt on every notification of the service: a small spinner while
// checking, "ATUALIZAR <versão>" when a release waits, a badge while it downloads, proves and opens the
// installer, else the check button (in its failure look after an error).
class ShellUpdateControl : public QWidget {
    Q_OBJECT

public:
    ShellUpdateControl(AppUpdateService &service, std::function<void()> onUpdateAction,
                       QWidget *parent = nullptr);

    // The control shown now, for tests: the button with its key, the badge or the spinner.
    QWidget *shown() const { return shown_; }

private:
    void rebuild();

    AppUpdateService &service_;
    std::function<void()> onUpdateAction_;
    QWidget *shown_ = nullptr;
};

// The content of the dialog that offers a newer release.
class UpdateAvailableContent : public QWidget {
    Q_OBJECT

public:
    UpdateAvailableContent(const QString &currentVersion, const AppUpdateInfo &info,
                           std::function<void()> onOpenSite, QWidget *parent = nullptr);

    QList<VynStatusBadge *> badges() const { return badges_; }

Q_SIGNALS:
    void installChosen();
    void laterChosen();

private:
    QList<VynStatusBadge *> badges_;
};

// The content of the dialog that downloads, proves and starts the installer; redrawn on every notification
// of the service. The dialog's actions exist only after a failure.
class UpdateProgressContent : public QWidget {
    Q_OBJECT

public:
    UpdateProgressContent(AppUpdateService &service, QWidget *parent = nullptr);

    bool isFailed() const;
    QString titleText() const;
    QString statusText() const;
    QString bytesText() const;
    QProgressBar *progressBar() const { return bar_; }

Q_SIGNALS:
    void closeChosen();
    void retryChosen();
    void failedChanged(bool failed);

private:
    void render();

    AppUpdateService &service_;
    VynText *title_;
    QProgressBar *bar_;
    VynText *status_;
    VynText *bytes_;
    QWidget *actions_;
    bool failed_ = false;
};

} // namespace vyn
