/*
 * Builds the confirmation that precedes a Windows repair and opens it at once. The dialog is
 * returned so the caller can react to its result. Because the dialog deletes itself through
 * deleteLater once it finishes, the returned pointer must not be used after that.
 */
#include "features/integrity/repair_confirmation_dialog.h"

#include "features/shared/page_parts.h"
#include "widgets/vyn_kit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

VynDialog *openRepairConfirmation(QWidget *anchor) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("repair-confirmation"));
    auto *column = new QVBoxLayout(content);
    // The texts and actions keep off the surface's border, at most 520 px wide.
    const QMargins padding(24, 22, 24, 18);
    column->setContentsMargins(padding);
    content->setMaximumWidth(520 + padding.left() + padding.right());
    column->setSpacing(0);
    column->addWidget(plainText(QStringLiteral("Reparar componentes do Windows?"), 19, 800, VynTheme::text));
    addGap(column, 14);
    column->addWidget(plainText(
        QStringLiteral("O VYN Core executará DISM /RestoreHealth e SFC /scannow. O processo pode demorar, usar o "
                       "Windows Update para obter arquivos de reparo e recomendar uma reinicialização.\n\nNenhum "
                       "driver será instalado ou atualizado. Aplicativos e arquivos pessoais não serão removidos. "
                       "Mantenha o computador ligado até o final."),
        13, 500, VynTheme::secondaryText));
    addGap(column, 20);

    auto *actions = new QHBoxLayout;
    // The stretch pushes both buttons to the right, with cancel placed before confirm.
    actions->addStretch(1);
    QPushButton *cancel = iconButton(QStringLiteral("CANCELAR"), {}, VynButtonKind::text, 0, {});
    cancel->setObjectName(QStringLiteral("cancel-repair-windows"));
    QPushButton *confirm = iconButton(QStringLiteral("REPARAR COM UAC"), QStringLiteral("admin_shield"),
                                      VynButtonKind::filled, 18, VynTheme::color(VynTheme::background));
    confirm->setObjectName(QStringLiteral("confirm-repair-windows"));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);

    // The ignoresOutsideClick kind is used, so the answer comes from the buttons rather than from
    // a click beside the dialog.
    auto *dialog = new VynDialog(content, VynDialog::Kind::ignoresOutsideClick, anchor);
    dialog->setMaximumSurfaceWidth(content->maximumWidth());
    // Cancel maps to reject and confirm maps to accept, and callers tell the two choices apart by
    // these results.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &VynDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &VynDialog::accept);
    // The dialog deletes itself after finishing, so callers need no cleanup but must drop the
    // pointer.
    QObject::connect(dialog, &VynDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

} // namespace vyn
