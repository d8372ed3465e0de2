#pragma once

#include <string>
#include <vector>

namespace ZephyrunGpu
{
	// The primary display adapter's description: the DRM card the firmware booted on
	// (boot_vga), else the first card, named from the first PCI id list that exists
	// ("Vendor Device" names), else "PCI vvvv:dddd". Empty without a card.
	std::string ReadPrimaryGpuBrand(const std::string& SysClassDrm = "/sys/class/drm",
		const std::vector<std::string>& PciIdLists = {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"});
}
