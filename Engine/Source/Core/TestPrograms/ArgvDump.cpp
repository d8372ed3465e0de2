// Writes its argv (argv[0] included) to the file named by KESTO_ARGV_DUMP, each
// argument followed by a NUL byte, so that tests see exactly what arrived.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int ArgC, char** ArgV)
{
	const char* Path = std::getenv("KESTO_ARGV_DUMP");
	if (!Path)
	{
		return 2;
	}
	std::FILE* File = std::fopen(Path, "wb");
	if (!File)
	{
		return 3;
	}
	for (int I = 0; I < ArgC; ++I)
	{
		std::fwrite(ArgV[I], 1, std::strlen(ArgV[I]) + 1, File);
	}
	return std::fclose(File) == 0 ? 0 : 4;
}
