#pragma once
// Watches the user-interface thread while a window works: a timer that should tick every
// few milliseconds records the longest gap between two ticks, which is the longest time
// the window could not have answered the user.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace kemst::teste {

class VigiaJanela {
public:
    VigiaJanela()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { marcar(); });
        relogio_.start();
        timer_.start();
    }
    // Starts a new measurement from now.
    void reiniciar()
    {
        ultimo_ = relogio_.nsecsElapsed();
        maior_ = 0;
    }
    // The longest gap since reiniciar(), in seconds, counting the time since the last tick.
    double maiorParada()
    {
        marcar();
        return double(maior_) / 1e9;
    }
    // Runs the event loop until pronto() or limite seconds; false on the limit.
    static bool esperar(const std::function<bool()> &pronto, double limite = 120)
    {
        QElapsedTimer t;
        t.start();
        while (!pronto()) {
            if (t.nsecsElapsed() > qint64(limite * 1e9))
                return false;
            QEventLoop espera;
            QTimer::singleShot(5, &espera, &QEventLoop::quit);
            espera.exec();
        }
        return true;
    }

private:
    void marcar()
    {
        const qint64 agora = relogio_.nsecsElapsed();
        maior_ = std::max(maior_, agora - ultimo_);
        ultimo_ = agora;
    }
    QTimer timer_;
    QElapsedTimer relogio_;
    qint64 ultimo_ = 0;
    qint64 maior_ = 0;
};

} // namespace kemst::teste
