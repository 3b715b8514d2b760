#pragma once
// The core's progress shown in a window: lines into a list or a status text, steps into
// a bar, and the window kept painting and answering while the work runs on its thread.
#include "storage/interacao.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;

namespace kemst {

class ProgressoJanela : public Progresso {
public:
    ProgressoJanela(QLabel *texto, QListWidget *lista, QProgressBar *barra);
    void linha(const QString &texto) override;
    void passo(qint64 atual, qint64 total) override;
    void eventos() override;

    // Called before the first line or step arrives (the window shows its progress parts).
    std::function<void()> aoComecar;

private:
    void comecar();
    QPointer<QLabel> texto_;
    QPointer<QListWidget> lista_;
    QPointer<QProgressBar> barra_;
    QElapsedTimer relogio_;
    bool comecou_ = false;
};

// Processes pending events now and then (at most every 30 ms), so a long run on the
// user-interface thread repaints without spending its time painting. Keys and clicks wait
// for the end of the run.
void processarEventos(QElapsedTimer &relogio, bool forcar = false);

} // namespace kemst
