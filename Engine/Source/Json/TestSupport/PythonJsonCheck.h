#pragma once

// Checks JSON text with an independent parser: Python's json module, told to refuse
// NaN and Infinity. Compares each of our documents with its expected document value
// by value (object keys in order, integers exactly, other numbers as doubles); one
// Python run checks a whole batch. Answers one line per document that differs
// ("<index>: <where>: ..."), or "" when all are the same.

#include <string>
#include <vector>

#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "FileTestSupport.h"

namespace KestoTest
{
	struct FPythonJsonCheck
	{
		FString Ours;
		std::string ExpectedUtf8;
	};

	inline std::string PythonJsonDifferences(const std::vector<FPythonJsonCheck>& Checks)
	{
		static const char* Script = R"PY(
import json, sys
def refuse(name):
    raise ValueError("non-JSON constant " + name)
def load(path):
    with open(path, encoding="utf-8") as f:
        return json.loads(f.read(), parse_constant=refuse)
def same(a, b, where):
    if isinstance(a, bool) or isinstance(b, bool):
        return None if type(a) is type(b) and a == b else where + ": " + repr(a) + " != " + repr(b)
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if isinstance(a, int) and isinstance(b, int):
            return None if a == b else where + ": " + repr(a) + " != " + repr(b)
        return None if float(a) == float(b) else where + ": " + repr(a) + " != " + repr(b)
    if type(a) is not type(b):
        return where + ": " + repr(a) + " != " + repr(b)
    if isinstance(a, dict):
        if list(a.keys()) != list(b.keys()):
            return where + ": keys " + repr(list(a.keys())) + " != " + repr(list(b.keys()))
        for k in a:
            d = same(a[k], b[k], where + "." + k)
            if d: return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return where + ": length " + str(len(a)) + " != " + str(len(b))
        for i in range(len(a)):
            d = same(a[i], b[i], where + "[" + str(i) + "]")
            if d: return d
        return None
    return None if a == b else where + ": " + repr(a) + " != " + repr(b)
failed = False
for i in range(int(sys.argv[2])):
    base = sys.argv[1] + "/" + str(i)
    try:
        ours = load(base + ".ours.json")
    except Exception as e:
        print(str(i) + ": python could not parse our text: " + str(e)); failed = True; continue
    d = same(ours, load(base + ".expected.json"), "$")
    if d:
        print(str(i) + ": " + d); failed = True
sys.exit(1 if failed else 0)
)PY";
		FScopedTempDir Dir;
		WriteFile(Dir.Native("check.py"), Script);
		for (size_t I = 0; I < Checks.size(); ++I)
		{
			WriteFile(Dir.Native(std::to_string(I) + ".ours.json"), Checks[I].Ours.ToUTF8());
			WriteFile(Dir.Native(std::to_string(I) + ".expected.json"), Checks[I].ExpectedUtf8);
		}
		const FCommandResult Result = RunCommand("python3 " + Quote(Dir.Native("check.py")) + " " + Quote(Dir.Native("")) + " " +
			std::to_string(Checks.size()) + " 2>&1");
		if (Result.ExitCode == 0)
		{
			return std::string();
		}
		return Result.Output.empty() ? std::string("python3 failed") : Result.Output;
	}
}
