#pragma once
// How the updater asks the running program to close: the program listens on a local
// socket named from its title and the user; the updater connects to that name.
#include <QObject>
#include <QByteArray>
#include <QString>
#include <functional>

class QLocalServer;

namespace kemst {

// The socket's name for a program title, per user (a path in the user's runtime folder
// on Unix, a plain name elsewhere).
QString nomeCanalFechamento(const QString &titulo);

// The program's answers to "FECHAR", one a line on the same connection: "PERGUNTA"
// (the person at the keyboard is being asked; no quit request meanwhile), "FECHANDO"
// (the orderly closing runs) and "ADIADO" (the person chose to keep the program open).
using ResponderFechamento = std::function<void(const QByteArray &)>;

// Listens, for the life of the object, for the requests "FECHAR" (close orderly) and
// "SAIR" (quit). Only the same user can connect.
class ServidorFechamento : public QObject {
    Q_OBJECT
public:
    ServidorFechamento(const QString &titulo, std::function<void(ResponderFechamento)> fechar, std::function<void()> sair,
                       QObject *pai = nullptr);
    ~ServidorFechamento() override;
    bool ouvindo() const;
    QString nome() const { return nome_; }

private:
    void atender();

    QString nome_;
    QLocalServer *servidor_;
    std::function<void(ResponderFechamento)> fechar_;
    std::function<void()> sair_;
};

enum class ResultadoFechamento {
    NaoAberto, // no such program was running
    Fechado, // it was running and is gone
    Adiado, // the person at the keyboard kept it open
};

// Closes the program of that title: a close request, then a look every 50 ms (events
// processed meanwhile); from the 50th look on a quit request at every look, the looks
// counted only while the program is not asking its user; when it is gone, 100 ms more.
ResultadoFechamento FecharAplicativo(const QString &titulo);

} // namespace kemst
