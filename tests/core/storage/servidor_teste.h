#pragma once
// A private Firebird server on 127.0.0.1 for the remote-mode tests: its own root,
// its own copy of the security database, its own port; stopped by its PID.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kemst::teste {

class ServidorFirebirdTeste {
public:
    ServidorFirebirdTeste();
    ~ServidorFirebirdTeste();
    // Starts the server; false with erro() set when it could not.
    bool iniciar();
    void parar();
    // After parar(): the same server again, on the same port with the same databases.
    bool reiniciar();
    int porta() const { return porta_; }
    QString senha() const { return QStringLiteral("testeRemoto7"); }
    // Folder where databases served by it may live.
    QString pasta() const { return dir_.path(); }
    // Before iniciar(): the server sees an empty folder in place of this one (a folder of
    // this computer that a server on another machine could not reach).
    void ocultarDoServidor(const QString &pasta) { ocultas_ << pasta; }
    QString erro() const { return erro_; }

private:
    QTemporaryDir dir_;
    QProcess proc_;
    int porta_ = 0;
    QString erro_;
    QStringList ocultas_;
    bool subir();
};

} // namespace kemst::teste
