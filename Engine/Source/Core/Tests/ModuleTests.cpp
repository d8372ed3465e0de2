/*
 * Test modules are registered at namespace scope, then loaded, looked up and unloaded through the
 * one FModuleManager, while the recording ones write each start and stop to a shared log. The
 * order of the IMPLEMENT_MODULE lines is the registration order that the first test expects, so
 * moving a line changes its result. Manager and log both outlive a single test, which is why that
 * test empties them before it checks anything.
 */
#include "Misc/App.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	std::vector<std::string>& Calls()
	{
		// Built on the first call, so the log is ready no matter how early a module writes to it.
		static std::vector<std::string> Log;
		return Log;
	}

	// The number only makes each module a distinct type, which the later dynamic_cast relies on. A
	// new number needs its own Name() specialisation, or the program won't link.
	template <int N>
	class FRecordingModule : public FDefaultModuleImpl
	{
	public:
		static const char* Name();
		void StartupModule() override { Calls().push_back(std::string("start ") + Name()); }
		void ShutdownModule() override { Calls().push_back(std::string("stop ") + Name()); }
	};
	template <> const char* FRecordingModule<1>::Name() { return "ModTestAlpha"; }
	template <> const char* FRecordingModule<2>::Name() { return "ModTestBeta"; }
	template <> const char* FRecordingModule<3>::Name() { return "ModTestGamma"; }

	// Gamma's start-up loads Alpha, which then counts as loaded before Beta.
	class FGammaModule : public FRecordingModule<3>
	{
	public:
		void StartupModule() override
		{
			// The base call comes first so that Gamma's entry is logged before the one from the
			// nested load of Alpha.
			FRecordingModule<3>::StartupModule();
			FModuleManager::Get().LoadModule(TEXT("modtestalpha"));
		}
	};

	using FAlphaModule = FRecordingModule<1>;
	using FBetaModule = FRecordingModule<2>;

	class FCoreTestGameModule : public FDefaultGameModuleImpl
	{
	};
}

IMPLEMENT_MODULE(FGammaModule, ModTestGamma)
IMPLEMENT_MODULE(FAlphaModule, ModTestAlpha)
IMPLEMENT_MODULE(FBetaModule, ModTestBeta)
// A second registration under an existing name (any case) is ignored.
static FStaticallyLinkedModuleRegistrant<FDefaultModuleImpl> DuplicateRegistrant("MODTESTBETA");
IMPLEMENT_PRIMARY_GAME_MODULE(FCoreTestGameModule, CoreTestGame, "CoreTestGameName")

namespace
{
	// Drops modules that other parts of the program registered, CoreTestGame included. Searching
	// backwards from position 0 can match only at the start, so this is a prefix test.
	std::vector<std::string> OurModules(const TArray<FName>& Names)
	{
		std::vector<std::string> Out;
		for (const FName& Name : Names)
		{
			const std::string Text = Name.ToString().ToUTF8();
			if (Text.rfind("ModTest", 0) == 0)
			{
				Out.push_back(Text);
			}
		}
		return Out;
	}
}

TEST(ModuleManager, LoadsInRegistrationOrderAndShutsDownInReverseLoadOrder)
{
	FModuleManager& Manager = FModuleManager::Get();
	// A module left loaded by another test would not start again and its log entry would be
	// absent. The log is cleared afterwards because unloading itself writes stop entries.
	Manager.UnloadModulesAtShutdown();
	Calls().clear();

	TArray<FName> Registered;
	Manager.GetRegisteredModuleNames(Registered);
	EXPECT_EQ(OurModules(Registered), (std::vector<std::string>{"ModTestGamma", "ModTestAlpha", "ModTestBeta"}));

	Manager.LoadAllRegisteredModules();
	// Alpha appears once: it was started inside Gamma's start-up, and reaching it again in the
	// list does not start it a second time.
	EXPECT_EQ(Calls(), (std::vector<std::string>{"start ModTestGamma", "start ModTestAlpha", "start ModTestBeta"}));
	TArray<FName> Loaded;
	Manager.GetLoadedModuleNames(Loaded);
	EXPECT_EQ(OurModules(Loaded), (std::vector<std::string>{"ModTestGamma", "ModTestAlpha", "ModTestBeta"}));

	Calls().clear();
	Manager.UnloadModulesAtShutdown();
	EXPECT_EQ(Calls(), (std::vector<std::string>{"stop ModTestBeta", "stop ModTestAlpha", "stop ModTestGamma"}));
	EXPECT_FALSE(Manager.IsModuleLoaded(TEXT("ModTestGamma")));
}

TEST(ModuleManager, LooksUpNamesWithoutRegardToCaseAndRefusesUnknownNames)
{
	FModuleManager& Manager = FModuleManager::Get();
	EXPECT_TRUE(Manager.ModuleExists(TEXT("modtestbeta")));
	EXPECT_FALSE(Manager.ModuleExists(TEXT("ModTestDelta")));
	EXPECT_EQ(Manager.LoadModule(TEXT("ModTestDelta")), nullptr);

	IModuleInterface* Beta = Manager.LoadModule(TEXT("MODTESTBETA"));
	ASSERT_NE(Beta, nullptr);
	// The duplicate registration would have made a plain default module.
	EXPECT_NE(dynamic_cast<FBetaModule*>(Beta), nullptr);
	// Loading a loaded module hands back the same instance, whatever the case of the name.
	EXPECT_EQ(Manager.LoadModule(TEXT("ModTestBeta")), Beta);
	EXPECT_EQ(&FModuleManager::GetModuleChecked<FBetaModule>(TEXT("ModTestBeta")), Beta);
	EXPECT_FALSE(Beta->IsGameModule());
	EXPECT_TRUE(Manager.UnloadModule(TEXT("ModTestBeta")));
	EXPECT_FALSE(Manager.UnloadModule(TEXT("ModTestBeta")));
	EXPECT_EQ(Manager.GetModule(TEXT("ModTestBeta")), nullptr);

	// The statement runs in a child process, so its abort does not end the test run. The child's
	// error output has to contain the module's name.
	EXPECT_DEATH(Manager.LoadModuleChecked(TEXT("ModTestDelta")), "ModTestDelta");
}

TEST(ModuleManager, PrimaryGameModuleWritesTheGameNameNotTheProjectName)
{
	EXPECT_EQ(FString(FApp::GetGameName()), FString(TEXT("CoreTestGameName")));
	EXPECT_EQ(FApp::GetName(), FString(TEXT("CoreTestGameName")));

	// The project name is shared by the whole process, so the old one is kept here and put back
	// below.
	const FString Before(FApp::GetProjectName());
	FApp::SetProjectName(TEXT("SomeProject"));
	EXPECT_EQ(FString(FApp::GetProjectName()), FString(TEXT("SomeProject")));
	EXPECT_EQ(FString(FApp::GetGameName()), FString(TEXT("CoreTestGameName")));
	FApp::SetProjectName(*Before);

	IModuleInterface* Game = FModuleManager::Get().LoadModule(TEXT("CoreTestGame"));
	ASSERT_NE(Game, nullptr);
	EXPECT_TRUE(Game->IsGameModule());
	FModuleManager::Get().UnloadModule(TEXT("CoreTestGame"));

	// CoreTestGame has already registered as the primary game module, so a second registrant must
	// stop the program.
	EXPECT_DEATH(FPrimaryGameModuleRegistrant("SecondGame", TEXT("Other")), "two primary game modules");
}
