/*
 * Reports the core's progress into optional window widgets: lines go to the list and the label,
 * steps go to the bar. Each call also runs processarEventos so the window repaints. Every widget
 * is checked through QPointer before use, so a destroyed one is skipped.
 */
#include "gui/comum/progresso_janela.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

namespace kemst {

void processarEventos(QElapsedTimer &relogio, bool forcar)
{
    // A timer never started is invalid, so the first call always processes; after that, at most
    // once every 30 ms unless forcar is set.
    if (!relogio.isValid() || forcar || relogio.elapsed() >= 30) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        relogio.start();
    }
}

ProgressoJanela::ProgressoJanela(QLabel *texto, QListWidget *lista, QProgressBar *barra)
    : texto_(texto), lista_(lista), barra_(barra)
{
}

void ProgressoJanela::comecar()
{
    // aoComecar runs at most once, on the first line or step.
    if (comecou_)
        return;
    comecou_ = true;
    if (aoComecar)
        aoComecar();
}

void ProgressoJanela::linha(const QString &t)
{
    comecar();
    if (lista_) {
        lista_->addItem(t);
        lista_->scrollToBottom();
    }
    if (texto_)
        texto_->setText(t);
    processarEventos(relogio_);
}

void ProgressoJanela::passo(qint64 atual, qint64 total)
{
    comecar();
    if (barra_) {
        // the bar counts in int: very long runs are scaled down
        int maximo = int(std::min<qint64>(total, 1 << 30));
        int valor = total > maximo ? int(atual * maximo / std::max<qint64>(total, 1)) : int(atual);
        // The range is reset only when it changed; a negative total gives the range 0..0.
        if (barra_->maximum() != maximo || barra_->minimum() != 0)
            barra_->setRange(0, std::max(maximo, 0));
        barra_->setValue(std::clamp(valor, 0, std::max(maximo, 0)));
    }
    processarEventos(relogio_);
}

void ProgressoJanela::eventos() { processarEventos(relogio_); }

} // namespace kemst
