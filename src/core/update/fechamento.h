#pragma once
// How the updater asks the running program to close: the program listens on a local
// socket named from its title and the user; the updater connects to that name.
#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace kemst {

// The socket's name for a program title, per user (a path in the user's runtime folder
// on Unix, a plain name elsewhere).
QString nomeCanalFechamento(const QString &titulo);

// Listens, for the life of the object, for the requests "FECHAR" (close orderly) and
// "SAIR" (quit). Only the same user can connect.
class ServidorFechamento : public QObject {
    Q_OBJECT
public:
    ServidorFechamento(const QString &titulo, std::function<void()> fechar, std::function<void()> sair,
                       QObject *pai = nullptr);
    ~ServidorFechamento() override;
    bool ouvindo() const;
    QString nome() const { return nome_; }

private:
    void atender();

    QString nome_;
    QLocalServer *servidor_;
    std::function<void()> fechar_;
    std::function<void()> sair_;
};

// Closes the program of that title: a close request, then a look every 50 ms (events
// processed meanwhile); from the 50th look on a quit request at every look; when it is
// gone, 100 ms more. False when no such program was running.
bool FecharAplicativo(const QString &titulo);

} // namespace kemst
