#pragma once
// A named "only one of me" lock for each user (a lock file in the user's runtime
// folder; the lock of a process that died counts as free).
#include <QString>
#include <memory>

class QLockFile;

namespace kemst {

class InstanciaUnica {
public:
    explicit InstanciaUnica(const QString &nome);
    ~InstanciaUnica();
    // Takes the lock without waiting; false when another live process holds it.
    bool obter();
    static QString caminho(const QString &nome);

private:
    std::unique_ptr<QLockFile> trava_;
};

// The user's identity in names shared on the machine (the uid on Unix, the user name
// elsewhere).
QString identificacaoUsuario();

// The folder for the user's locks and sockets: "KEMST_RUNTIME", else the user's runtime
// folder, else the temporary folder. Names placed there carry the user's identity as
// well, so that a folder shared by every user still keeps one user apart from another.
QString pastaExecucaoUsuario();

} // namespace kemst
