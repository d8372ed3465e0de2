#pragma once

// A stream of bytes in one direction: a loading archive reads, a saving archive
// writes. Failures set the error flag instead of throwing; a caller checks IsError()
// (or the result of Close()) when it is done.

#include "CoreTypes.h"

class FArchive
{
public:
	virtual ~FArchive() = default;

	// Reads into V (loading) or writes from V (saving) Length bytes. A failed read
	// sets the error flag and fills the missing bytes with zeros.
	virtual void Serialize(void* /*V*/, int64 /*Length*/) {}
	virtual int64 Tell() { return INDEX_NONE; }
	virtual int64 TotalSize() { return INDEX_NONE; }
	virtual bool AtEnd()
	{
		const int64 Pos = Tell();
		return Pos != INDEX_NONE && Pos >= TotalSize();
	}
	virtual void Seek(int64 /*InPos*/) {}
	virtual void Flush() {}
	// Ends the archive; answers whether everything it did succeeded.
	virtual bool Close() { return !bError; }

	bool IsError() const { return bError; }
	void SetError() { bError = true; }
	void ClearError() { bError = false; }
	bool IsLoading() const { return bIsLoading; }
	bool IsSaving() const { return bIsSaving; }

protected:
	void SetIsLoading(bool bValue) { bIsLoading = bValue; bIsSaving = !bValue; }
	void SetIsSaving(bool bValue) { bIsSaving = bValue; bIsLoading = !bValue; }

private:
	bool bError = false;
	bool bIsLoading = false;
	bool bIsSaving = false;
};
