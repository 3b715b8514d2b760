#pragma once
// A named, machine-wide "only one of me" lock (a lock file in the runtime folder;
// the lock of a process that died counts as free).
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

} // namespace kemst
