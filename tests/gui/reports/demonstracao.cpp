// The report preview with a sample declaration, for a look at the window:
//   demonstracao_visualizador
#include "storage/auxiliares.h"
#include "gui/comum/caixas.h"
#include "reports/relatorio_declaracao.h"
#include "gui/reports/visualizador_relatorio.h"

#include <QApplication>

using namespace kemst;

// Opens the report preview on one sample declaration so the window can be looked at by eye. It
// registers São Paulo under code 35, the code used in the key and in the taxpayer record. It then
// builds a declaration with products, a retained amount and a note, attaches taxpayer and
// declarant data, and adds 200 Annex 1 lines with rising document numbers and amounts to give the
// preview a long annex. The sections are built with the current time, and exec runs until the
// window is closed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    carregarEstados({{QStringLiteral("SP"), QStringLiteral("35"), QStringLiteral("São Paulo")}});
    DadosRelatorioDeclaracao d;
    d.chave = {35, QStringLiteral("110042490114"), 5, 2016};
    Declaracao k;
    k.chave = d.chave;
    k.produtos = Dinheiro::deCentavos(123456);
    k.retido = Dinheiro::deCentavos(10000);
    k.observacao = QStringLiteral("Exemplo de observação.");
    d.declaracao = k;
    d.contribuinte = {35, d.chave.gcgcte, 11222333000181, QStringLiteral("Comercial Andrade Ltda"),
                      QStringLiteral("Rua das Flores, 10"), QStringLiteral("Campinas"), 35, {}, 19, 32345678};
    d.declarante.cpf = 52998224725;
    d.declarante.nome = QStringLiteral("Maria Souza");
    for (int i = 0; i < 200; ++i)
        d.anexo1 << LinhaAnexo12{d.chave, QString::number(1001 + i), QStringLiteral("1"), QStringLiteral("2243658792"),
                                 QStringLiteral("01052016"), Dinheiro::deCentavos(123456 + i)};
    TfrmVisualizador v(secoesDeclaracao(d, QDateTime::currentDateTime()));
    return v.exec();
}
