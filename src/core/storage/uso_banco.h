#pragma once
// Who may write the local database file while it is being replaced. Every connection of
// every program opens the file through TDMKEMST::conectar, which takes a shared hold on
// one lock file in the database's lock folder; a restore or a repair, which put a new
// file in the database's place, take that hold exclusively. While one of them runs, a
// program that wants to open the database waits a bounded time and is then refused with
// a message that says why; a restore or repair cannot start while another program has
// the database open. The holds are advisory locks of the operating system: a process
// that dies frees them.
#include <QString>

#include <chrono>
#include <cstdint>

namespace kemst::banco {

// The lock file of the database in use: "kemst-uso.lock" in the lock folder
// (FIREBIRD_LOCK), which all processes on one database file share.
QString arquivoUsoBanco();

// Takes this process's shared hold (counted: one per open connection). Waits up to
// espera for a restore or repair of another process to end; answers an empty text on
// success, else why (in Portuguese) the database cannot be opened now.
QString obterUsoCompartilhado(std::chrono::milliseconds espera);
// Gives one shared hold back (the last one frees the lock).
void liberarUsoCompartilhado();
// How long a connection waits for a maintenance of another program to end.
std::chrono::milliseconds esperaUsoPadrao();

// The exclusive hold of a restore or repair, for as long as the object lives. This
// process's own connections may still open the database meanwhile (the maintenance
// itself reopens it); other processes wait or are refused.
class UsoExclusivo {
public:
    UsoExclusivo() = default;
    ~UsoExclusivo();
    UsoExclusivo(const UsoExclusivo &) = delete;
    UsoExclusivo &operator=(const UsoExclusivo &) = delete;
    // false when another process has the database open (or holds it exclusively); *erro
    // then says so, or what failed.
    bool obter(QString *erro = nullptr);
    bool obtido() const { return obtido_; }
    void liberar();

private:
    bool obtido_ = false;
};

// What identifies the content of a file at a moment: a file written, replaced or
// truncated since then has another identity. Used to make sure nobody wrote the
// database between the moment a maintenance read it and the moment it replaces it.
struct IdentidadeArquivo {
    bool existe = false;
    std::uint64_t dispositivo = 0, inode = 0;
    std::int64_t tamanho = 0, modificado = 0, alterado = 0; // times in nanoseconds
    bool operator==(const IdentidadeArquivo &) const = default;
};
IdentidadeArquivo identidadeArquivo(const QString &caminho);

} // namespace kemst::banco
