// Explicit-TLS transfers and problem mails over TLS against loopback servers.

#include <QElapsedTimer>
#include <QRegularExpression>

#include "FtpServerFixture.h"
#include "config/AvisosCorreo.h"
#include "db/ConfigLocales.h"
#include "ftp/Correo.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpUtil.h"
#include "ftp/Transfer.h"

using namespace lumaro::ftp;
using namespace lumaro::ftp::test;
using lumaro::config::GrabarConfig;

namespace {

const QString kSnapshot = "2_05122026.mdb";
const QString kSecreta = "S3creta-Clave!";

void useTls(const QString& ca, bool passive) {
    GrabarConfig("FtpTLS", "1");
    GrabarConfig("FtpCA", ca.isEmpty() ? ca : certificate(ca));
    GrabarConfig("FtpPasivo", passive ? "1" : "0");
}

struct TlsCase {
    const char* name;
    const char* serverCert;  // empty: a server without TLS
    const char* ca;          // "FtpCA" in the certificates' folder; empty: the system's
    bool transfers;
    const char* logText;
};

class TlsTransferTest : public ::testing::TestWithParam<TlsCase> {};

// Where the server is verified, one store sends the snapshot and another fetches it.
TEST_P(TlsTransferTest, NothingMovesUnlessTheServerIsVerified) {
    const TlsCase& c = GetParam();
    FtpServer server(c.serverCert, true);
    ASSERT_TRUE(server.running());
    const QByteArray data = bytes(250000);
    if (c.transfers) {
        StoreFolder sender(server.port());
        useTls(c.ca, true);
        ASSERT_TRUE(writeFile(sender.path("snapshots/" + kSnapshot), data));
        ASSERT_TRUE(cargarFileFTP(sender.path("snapshots"), kSnapshot))
            << sender.log().toStdString();
    } else {
        ASSERT_TRUE(writeFile(server.remote("intercambio/" + kSnapshot), data));
    }
    StoreFolder store(server.port());
    useTls(c.ca, true);
    if (!c.transfers) GrabarConfig("ContraseñaFtp", kSecreta);

    EXPECT_EQ(descargarFileFTP(kSnapshot), c.transfers);
    EXPECT_EQ(readAll(store.path("MDB_descargadas/" + kSnapshot)),
              c.transfers ? data : QByteArray());
    EXPECT_TRUE(store.logged({c.logText}));
    if (c.transfers) {
        EXPECT_EQ(server.commands().filter("PROT P").size(), 2);  // the upload and the download
    } else {
        EXPECT_TRUE(server.commands().filter(QRegularExpression("^(USER|PASS|RETR)")).isEmpty());
        EXPECT_FALSE(store.log().contains(kSecreta));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTransferTest,
    ::testing::Values(
        TlsCase{"TrustedCa", "good", "ca.pem", true, "se ha DESCARGADO satisfactoriamente"},
        TlsCase{"SelfSignedNamedInSettings", "selfsigned", "selfsigned.pem", true,
                "se ha DESCARGADO satisfactoriamente"},
        TlsCase{"Expired", "expired", "ca.pem", false, "certificate has expired"},
        TlsCase{"OtherHostName", "otherhost", "ca.pem", false,
                "no alternative certificate subject name matches"},
        TlsCase{"SelfSignedNotNamed", "selfsigned", "", false,
                "N=60 D=SSL certificate problem: self-signed certificate (no se pudo verificar "
                "el certificado del servidor FTP: no se transfiere nada)"},
        TlsCase{"ServerWithoutTls", "", "ca.pem", false, "el servidor FTP no acepta TLS"},
        TlsCase{"UnreadableCaFile", "good", "missing.pem", false,
                "no se pudo leer el archivo de FtpCA"}),
    [](const auto& info) { return std::string(info.param.name); });

// libcurl 7.87 and 7.88 would send active mode's data in clear: the session is refused there.
TEST(TlsExchange, ActiveModeIsRefusedWhereLibcurlCannotEncryptItsData) {
    FtpServer server("good");
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(writeFile(server.remote("intercambio/" + kSnapshot), "x"));
    StoreFolder store(server.port());
    useTls("ca.pem", false);
    EXPECT_EQ(descargarFileFTP(kSnapshot), tlsEnModoActivoDisponible());
    if (!tlsEnModoActivoDisponible()) {
        EXPECT_TRUE(store.logged({"con FtpTLS configure FtpPasivo=1"}));
        EXPECT_TRUE(server.commands().isEmpty());
    }
}

TEST(ErrorTexts, PasswordsNeverShow) {
    const struct {
        const char* text;
        const char* shown;
    } rows[] = {
        {"Access denied for S3creta-Clave!", "Access denied for ******"},
        {"ftp://tienda:otra@host:21/x failed", "ftp://tienda:******@host:21/x failed"},
        {"smtp://host:25/ and S3creta-Clave!S3creta-Clave!", "smtp://host:25/ and ************"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ocultarClaves(row.text, {QString(), kSecreta}), QString(row.shown)) << row.text;
}

using Security = SmtpServer::Security;
const char* const kSent = "Se envio correo a < sur@example.com > con 2 aviso(s).";

struct MailCase {
    const char* name;
    Security security;
    const char* ca;        // "CA" of [Correo]; empty: the system's
    const char* password;  // "Contraseña" of [Correo]; the server takes "correo-clave"
    int port;              // 0: the server's; 1: a closed one; -1: no [Correo] section
    const char* logText;   // kSent: one mail sent; nullptr: nothing about mail logged
};

class MailTest : public ::testing::TestWithParam<MailCase> {};

TEST_P(MailTest, OneMailPerCycleOrTheReasonInTheLog) {
    const MailCase& c = GetParam();
    const int sent = c.logText == kSent;
    SmtpServer smtp(c.security, "good", "tienda3", "correo-clave");
    ASSERT_GT(smtp.port(), 0);
    StoreFolder store(unusedPort());
    if (c.port >= 0)
        configurarCorreo(c.port ? unusedPort() : smtp.port(), c.security, c.ca, "tienda3",
                         c.password);
    lumaro::db::setLocalPropio("3", "sur@example.com");
    lumaro::config::EscribirLogCorreo("Se intento enviar correo: (1) primer problema");
    lumaro::config::EscribirLogCorreo("Se intento enviar correo, detallando segundo problema");

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(enviarAvisosCorreo(), sent == 1);
    EXPECT_LT(elapsed.elapsed(), 1000 * kCorreoTotalSegundos);
    EXPECT_TRUE(lumaro::config::tomarAvisosCorreo().isEmpty());
    EXPECT_EQ(store.log().contains(c.logText ? c.logText : "correo a"), c.logText != nullptr)
        << store.log().toStdString();
    EXPECT_FALSE(store.log().contains(c.password));
    const QStringList mails = smtp.mails();
    ASSERT_EQ(mails.size(), sent);
    if (sent) {
        EXPECT_TRUE(mails[0].startsWith("From: tienda3@example.com\nTo: sur@example.com\n"));
        EXPECT_TRUE(mails[0].contains("Subject: Problemas de sincronizacion del Local 3\r\n"));
        EXPECT_TRUE(
            mails[0].contains("\r\n- (1) primer problema\r\n- Detallando segundo "
                              "problema\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, MailTest,
    ::testing::Values(
        MailCase{"StartTls", Security::StartTls, "ca.pem", "correo-clave", 0, kSent},
        MailCase{"ImplicitTls", Security::Implicit, "ca.pem", "correo-clave", 0, kSent},
        MailCase{"WrongPassword", Security::StartTls, "ca.pem", "otra-Secreta!", 0,
                 "No se pudo enviar correo a < sur@example.com >: N=67"},
        MailCase{"UntrustedCertificate", Security::StartTls, "", "correo-clave", 0,
                 "No se pudo enviar correo a < sur@example.com >: N=60"},
        MailCase{"ServerDown", Security::StartTls, "ca.pem", "correo-clave", 1,
                 "No se pudo enviar correo a < sur@example.com >: N=7"},
        MailCase{"WithoutSection", Security::StartTls, "", "correo-clave", -1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
