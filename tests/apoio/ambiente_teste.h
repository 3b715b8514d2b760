#pragma once
// Every test gets its own data folder, settings file and copy of the delivered
// database, on the real embedded engine.
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kemst::teste {

// Sets the process-wide Firebird root and a private lock folder (once).
void prepararProcesso();
QString pastaBin();
QString pastaFixtures();

// What a program run by a test left: its exit status and its two outputs.
struct SaidaKemst {
    int codigo = -1;
    QString out, err;
};

class AmbienteTeste : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // KEMST_HOME of this test; Dados/KEMST.fdb is created on first use.
    QString home() const { return dir_->path(); }
    // Copies a database of bin/banco (KEMST.fdb or KEMST_antigo.fdb) into Dados/.
    void usarBanco(const QString &nome = QStringLiteral("KEMST.fdb"));
    // Creates the data module (first-run settings, connection string) and loads the states;
    // a load that fails fails the test.
    TDMKEMST &dm();
    // The data module without the load, for tests of a database that must not open.
    TDMKEMST &dmSemCarga();
    void fecharDm();
    // Runs the kemst program beside the tests as a user runs it, on this test's data
    // folder and settings; entrada is what it reads on its standard input (then closed).
    // A program that does not start, does not end in time or ends by a crash or a signal
    // fails the test (codigo -1).
    SaidaKemst kemst(const QStringList &args, const QByteArray &entrada = {}) const;

    InteracaoRoteirizada interacao;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TDMKEMST> dm_;
};

} // namespace kemst::teste
