/*
 * Names the primary graphics adapter from sysfs and the pci.ids text lists. ReadPrimaryGpuBrand
 * picks one DRM card, ReadHexId turns its vendor and device files into bare hex ids, and LookUp
 * scans each existing list until one knows at least the vendor. Nothing is cached: each call reads
 * the files again.
 */
#include "GpuName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace
{
	std::string ReadHexId(const std::filesystem::path& File)
	{
		// A file that can't be opened leaves Value empty, which then fails the length test below.
		std::ifstream In(File);
		std::string Value;
		In >> Value;
		if (Value.rfind("0x", 0) == 0)
		{
			Value = Value.substr(2);
		}
		std::transform(Value.begin(), Value.end(), Value.begin(), [](unsigned char C) { return char(std::tolower(C)); });
		// "0x10DE" becomes "10de". Lower case matters because LookUp compares the ids byte for
		// byte with the list.
		return Value.size() == 4 && std::all_of(Value.begin(), Value.end(), [](unsigned char C) { return std::isxdigit(C) != 0; }) ? Value
																												  : std::string();
	}

	// "vvvv  Vendor" lines, then "\tdddd  Device" lines under their vendor.
	std::string LookUp(const std::string& List, const std::string& Vendor, const std::string& Device)
	{
		std::ifstream In(List);
		std::string Line, VendorName;
		bool bInVendor = false;
		while (std::getline(In, Line))
		{
			if (Line.empty() || Line[0] == '#')
			{
				continue;
			}
			if (Line[0] != '\t')
			{
				if (bInVendor)
				{
					// The next unindented line ends the vendor's block, so an unlisted device
					// yields the vendor name alone.
					break;
				}
				// Four id digits and two spaces put the name at offset 6; device lines start with
				// a tab, hence 7 there.
				bInVendor = Line.size() > 6 && Line.compare(0, 4, Vendor) == 0 && Line[4] == ' ';
				if (bInVendor)
				{
					VendorName = Line.substr(6);
				}
			}
			else if (bInVendor && Line.size() > 7 && Line[1] != '\t' && Line.compare(1, 4, Device) == 0 && Line[5] == ' ')
			{
				return VendorName + " " + Line.substr(7);
			}
		}
		return VendorName;
	}
}

std::string ZephyrunGpu::ReadPrimaryGpuBrand(const std::string& SysClassDrm, const std::vector<std::string>& PciIdLists)
{
	std::error_code Error;
	std::vector<std::filesystem::path> Cards;
	for (const auto& Entry : std::filesystem::directory_iterator(SysClassDrm, Error))
	{
		// "card0", not its connectors ("card0-HDMI-A-1") or render nodes.
		const std::string Name = Entry.path().filename().string();
		if (Name.rfind("card", 0) == 0 && Name.size() > 4 && std::all_of(Name.begin() + 4, Name.end(), [](unsigned char C) { return std::isdigit(C) != 0; }))
		{
			Cards.push_back(Entry.path());
		}
	}
	// Directory order is unspecified; sorting makes the fallback card repeatable. The order is
	// textual, so "card10" precedes "card2".
	std::sort(Cards.begin(), Cards.end());
	if (Cards.empty())
	{
		return std::string();
	}
	std::filesystem::path Primary = Cards.front();
	for (const std::filesystem::path& Card : Cards)
	{
		std::ifstream BootVga(Card / "device" / "boot_vga");
		int Value = 0;
		if (BootVga >> Value && Value == 1)
		{
			Primary = Card;
			break;
		}
	}
	const std::string Vendor = ReadHexId(Primary / "device" / "vendor");
	const std::string Device = ReadHexId(Primary / "device" / "device");
	if (Vendor.empty() || Device.empty())
	{
		return std::string();
	}
	for (const std::string& List : PciIdLists)
	{
		// The error_code overload reports a failed lookup as false instead of throwing.
		if (std::filesystem::exists(List, Error))
		{
			const std::string Name = LookUp(List, Vendor, Device);
			if (!Name.empty())
			{
				return Name;
			}
		}
	}
	return "PCI " + Vendor + ":" + Device;
}
