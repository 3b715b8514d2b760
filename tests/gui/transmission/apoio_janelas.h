#pragma once
// Shared by the window tests of files, copies and options: the database with a declarer,
// taxpayers and valid declarations, dialogs answered by the test's own handlers, file
// choosers answered in advance, and clicks and keys as a user gives them.
#include "../../core/declaration/apoio_declaracoes.h"
#include "../../core/import/apoio_banco.h"
#include "apoio/janelas_teste.h"

#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"
#include "gui/comum/escolha_arquivos.h"
#include "gui/app/regional.h"
#include "validation/regras.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <deque>
#include <functional>

namespace kemst::teste {

class BaseJanelas : public BaseDeclaracoes, protected JanelasTeste {
protected:
    void SetUp() override
    {
        BaseDeclaracoes::SetUp();
        prepararJanelas();
        definirEscolhedorArquivo([this](const PedidoArquivo &p) {
            pedidos.push_back(p);
            if (escolhas.empty())
                return QString();
            QString r = escolhas.front();
            escolhas.pop_front();
            return r;
        });
    }
    void TearDown() override
    {
        encerrarJanelas();
        definirEscolhedorArquivo({});
        BaseDeclaracoes::TearDown();
    }

    // A consistent declaration (INCONSISTENTE = "N") of the period.
    ChaveDeclaracao guiaValida(int uf, const QString &ie, int mes, int ano)
    {
        const ChaveDeclaracao c{uf, ie, mes, ano};
        gravar(declaracaoValida(c));
        const auto erros = ValidaGuia(dm(), c, CpfValido);
        EXPECT_FALSE(erros) << "declaração de teste com achados";
        dm().commit();
        return c;
    }

    static void clicar(QAbstractButton *b)
    {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void clicarCelula(QAbstractItemView *v, int linha, int coluna)
    {
        const QRect r = v->visualRect(v->model()->index(linha, coluna));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Replaces the text of a field as a user does: select all, type.
    static void digitar(QWidget *campo, const QString &texto)
    {
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(campo, Qt::Key_Delete);
        QTest::keyClicks(campo, texto);
    }
    QStringList mensagens() const { return interacao.textos(); }

    std::deque<QString> escolhas;
    std::vector<PedidoArquivo> pedidos;
};

} // namespace kemst::teste
