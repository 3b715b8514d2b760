#pragma once
// Bulk writing for the take-over of version-2 data. The import commits after every
// declaration and several times per validation; with forced writes each of those commits
// waits for the disk, which makes a large take-over many times slower than the work it
// does. While a GravacaoEmLote is active the commits stay exactly where they are (each
// one is visible to other programs and survives the end of this one), but the engine
// leaves the writing to the system's cache; at the end the file is forced onto the disk
// once and forced writes come back.
//
// Because a computer that stops in the middle (power cut, system crash) could then leave
// a damaged file, a preventive copy of the database lies beside it from the start to the
// end, under the name that the start-up and every maintenance already look for: after
// such a stop the user is offered the way back to it, and forced writes are turned on
// again there.
//
// Nothing of this happens (and the import runs with forced writes as always) when the
// database is on a server, when its forced writes are already off, when a maintenance of
// another program holds the file, or when the copy cannot be made.
#include <QString>
#include <memory>

namespace kemst {

class TDMKEMST;
class TravaManutencao;

class GravacaoEmLote {
public:
    // Commits what is open, makes the preventive copy and turns forced writes off; the
    // data module reconnects at its next statement. *motivo (when given) says why bulk
    // writing was not used.
    explicit GravacaoEmLote(TDMKEMST &dm, QString *motivo = nullptr);
    // Ends it when encerrar() was not called; never throws (a failure is written to the
    // program's log: the preventive copy then stays, and the next start deals with it).
    ~GravacaoEmLote();
    GravacaoEmLote(const GravacaoEmLote &) = delete;
    GravacaoEmLote &operator=(const GravacaoEmLote &) = delete;

    bool ativa() const { return ativa_; }
    // Disconnects (what is not committed is rolled back, as at any disconnection), turns
    // forced writes on, forces the file onto the disk and deletes the preventive copy.
    // Throws banco::ErroBanco when forced writes could not come back or the file could not
    // be forced onto the disk; the preventive copy is then kept.
    void encerrar();

private:
    QString preparar(); // empty when bulk writing is on; else why not

    TDMKEMST &dm_;
    std::unique_ptr<TravaManutencao> trava_;
    QString copia_;
    bool ativa_ = false;
};

} // namespace kemst
