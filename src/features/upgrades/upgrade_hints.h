#pragma once

class QWidget;

namespace vyn {

// "Escolha uma peça acima para ver o upgrade e as ofertas.", in place of the deal while nothing is open.
QWidget *upgradeSelectHint();
// "Nenhuma configuração analisada": the only panel under the header before the first scan.
QWidget *upgradeWaitingPanel();

} // namespace vyn
