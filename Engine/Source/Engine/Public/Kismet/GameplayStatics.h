#pragma once

#include "CoreMinimal.h"
#include "GameFramework/SaveGame.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Templates/SubclassOf.h"

class APlayerController;

// Save slots: one file per slot name, "<Saved>/SaveGames/<SlotName>.sav" (the user
// index does not change the file, as on desktop platforms). A slot name is a plain file
// name: empty, ".", "..", names with '/', '\' or control characters are refused. The file
// is a versioned format of our own (see SaveGameFormat in the source), written through
// the replacing writer, so a failed save leaves the previous one whole; a damaged,
// truncated or foreign file loads as none.
class UGameplayStatics : public UBlueprintFunctionLibrary
{
	KESTO_DECLARE_CLASS(UGameplayStatics, UBlueprintFunctionLibrary)

public:
	// A new object of the class (none for no class or an abstract one).
	static USaveGame* CreateSaveGameObject(TSubclassOf<USaveGame> SaveGameClass);
	// False for no object, a refused slot name, a property without a text form (a set, a
	// map, a delegate), or a write that failed.
	static bool SaveGameToSlot(USaveGame* SaveGameObject, const FString& SlotName, const int32 UserIndex);
	// A new object of the saved class with the saved values; none when the slot is
	// missing or its file is not a whole, intact save of a save-game class. Saved
	// properties the class no longer has are skipped; a value that no longer fits its
	// property makes the load fail.
	static USaveGame* LoadGameFromSlot(const FString& SlotName, const int32 UserIndex);
	static bool DoesSaveGameExist(const FString& SlotName, const int32 UserIndex);

	// The time dilation of the world's settings; 1 without a world.
	static float GetGlobalTimeDilation(const UObject* WorldContextObject);

	// The world's PlayerIndex-th player controller in construction order (0 is the
	// first); none for a bad index or without a world.
	static APlayerController* GetPlayerController(const UObject* WorldContextObject, int32 PlayerIndex);

	// The slot's file, or empty for a refused slot name.
	static FString GetSaveGameFilePath(const FString& SlotName);
};
