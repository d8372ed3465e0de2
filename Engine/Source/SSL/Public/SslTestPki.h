#pragma once

// For tests: a throw-away PKI made with the openssl tool in a temporary folder. A CA; a
// server certificate it signed for localhost, 127.0.0.1 and ::1; one it signed for another
// name; and a self-signed one for localhost that nothing trusts. P-256 keys with SHA-256,
// which Debian's default security level accepts.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FSslTestPki
{
public:
	FSslTestPki()
	{
		std::string Template = (std::filesystem::temp_directory_path() / "kesto-pki-XXXXXX").string();
		if (::mkdtemp(Template.data()) == nullptr)
		{
			return;
		}
		Dir = Template;
		const std::string D = Dir.string();
		WriteText("server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
		WriteText("wrong.ext", "subjectAltName=DNS:wrong.example\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
		const std::string Key = "openssl ecparam -name prime256v1 -genkey -noout -out ";
		const std::string Quiet = " >/dev/null 2>&1";
		bOk = Run(Key + D + "/ca.key")
			&& Run("openssl req -x509 -new -key " + D + "/ca.key -sha256 -days 3 -subj /CN=KestoTestCA"
				" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -out " + D + "/ca.pem" + Quiet)
			&& Signed("server", "localhost") && Signed("wrong", "wrong.example")
			&& Run(Key + D + "/untrusted.key")
			&& Run("openssl req -x509 -new -key " + D + "/untrusted.key -sha256 -days 3 -subj /CN=localhost"
				" -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -out " + D + "/untrusted.pem" + Quiet);
	}
	~FSslTestPki()
	{
		std::error_code Ignored;
		if (!Dir.empty())
		{
			std::filesystem::remove_all(Dir, Ignored);
		}
	}
	FSslTestPki(const FSslTestPki&) = delete;
	FSslTestPki& operator=(const FSslTestPki&) = delete;

	bool IsValid() const { return bOk; }
	std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
	std::string CaFile() const { return Path("ca.pem"); }
	// "server", "wrong" or "untrusted": certificate and key files.
	std::string Cert(const std::string& Which) const { return Path(Which + ".pem"); }
	std::string Key(const std::string& Which) const { return Path(Which + ".key"); }
	const std::filesystem::path& Folder() const { return Dir; }

private:
	static bool Run(const std::string& Command) { return std::system(Command.c_str()) == 0; }
	void WriteText(const std::string& Name, const std::string& Text) const { std::ofstream(Dir / Name) << Text; }
	bool Signed(const std::string& Which, const std::string& Name) const
	{
		const std::string D = Dir.string();
		return Run("openssl ecparam -name prime256v1 -genkey -noout -out " + D + "/" + Which + ".key")
			&& Run("openssl req -new -key " + D + "/" + Which + ".key -subj /CN=" + Name + " -out " + D + "/" + Which + ".csr >/dev/null 2>&1")
			&& Run("openssl x509 -req -in " + D + "/" + Which + ".csr -CA " + D + "/ca.pem -CAkey " + D + "/ca.key -CAcreateserial"
				" -days 3 -sha256 -extfile " + D + "/" + Which + ".ext -out " + D + "/" + Which + ".pem >/dev/null 2>&1");
	}

	std::filesystem::path Dir;
	bool bOk = false;
};
