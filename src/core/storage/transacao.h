#pragma once
// A unit of work on the data module's one transaction: made where the work starts,
// commit() where it ends. Left any other way — an exception, an early return — its work
// is taken back, so nothing half-written stays behind.
//
// The data module has a single transaction, started by the first statement. A guard made
// while that transaction is already open (reads, or work of a window not yet saved)
// begins its own unit with a savepoint: leaving it without commit takes back only what the
// unit wrote and leaves the rest pending as it was. Its commit commits the whole
// transaction, the work begun before it too.
#include <QString>
#include <memory>
#include <optional>

namespace kemst {

class Interacao;
class TDMKEMST;

class PontoSalvamento;

class Transacao {
public:
    // interacao: where a rollback that fails is said (the program's own when null).
    // Throws the database error when the savepoint of an open transaction cannot be made.
    explicit Transacao(TDMKEMST &dm, Interacao *interacao = nullptr);
    // Rolls back unless the work was committed. Never throws: a rollback that fails is
    // said to the user.
    ~Transacao();
    Transacao(const Transacao &) = delete;
    Transacao &operator=(const Transacao &) = delete;

    // Ends the unit with a commit. A commit that fails throws the database error and
    // leaves the guard armed, so the work is rolled back when the scope is left. When the
    // connection broke during the unit (and was opened again), what the unit wrote before
    // is gone: nothing is committed and the lost connection is thrown.
    void commit();
    // Commits and keeps the transaction open (the registers' way of saving each change).
    void commitRetaining();
    // Ends the unit now with a rollback, said and not thrown when it fails; false then.
    bool desfazer();

    bool concluida() const { return concluida_; }

private:
    TDMKEMST &dm_;
    Interacao *interacao_;
    bool concluida_ = false;
    int quedas_;
    void exigirConexaoInteira() const;
    std::unique_ptr<PontoSalvamento> ponto_; // when the transaction was already open
};

// A savepoint in the data module's transaction: the work after it can be taken back
// alone, keeping what the transaction held before it. Made where that work starts,
// manter() where it ends well. desfazer() (and leaving the scope any other way) takes the
// work back to the savepoint; when even that fails (the savepoint is gone), the whole
// transaction is rolled back instead, so no row of the work taken back can reach a later
// commit. Only when that rollback fails too does desfazer() throw.
class PontoSalvamento {
public:
    // nome: an identifier of ours (letters, digits, "_"). Throws when the savepoint
    // cannot be made.
    PontoSalvamento(TDMKEMST &dm, const QString &nome, Interacao *interacao = nullptr);
    // Takes the work back unless it was kept or taken back. Never throws: a failure is
    // said to the user.
    ~PontoSalvamento();
    PontoSalvamento(const PontoSalvamento &) = delete;
    PontoSalvamento &operator=(const PontoSalvamento &) = delete;

    // The work stays in the transaction (the savepoint is released).
    void manter();
    // The work is taken back. true: back to the savepoint, the transaction goes on with
    // what it held before; false: the savepoint was gone and the whole transaction was
    // rolled back. Throws the database error when not even that rollback went through.
    bool desfazer();
    bool concluido() const { return concluido_; }
    // The transaction was committed: the savepoint went with it.
    void encerradoPeloCommit() { concluido_ = true; }

private:
    TDMKEMST &dm_;
    QString nome_;
    Interacao *interacao_;
    bool concluido_ = false;
};

// Rolls the data module's transaction back now and never throws. A failure is said
// through interacao (the program's own when null; the standard error output when the
// program has none) and false is returned.
bool desfazerTransacao(TDMKEMST &dm, Interacao *interacao = nullptr) noexcept;

// The same rollback for callers that report in their own way: Firebird's text of the
// failure, nothing when the rollback went through.
[[nodiscard]] std::optional<QString> falhaAoDesfazer(TDMKEMST &dm) noexcept;

} // namespace kemst
