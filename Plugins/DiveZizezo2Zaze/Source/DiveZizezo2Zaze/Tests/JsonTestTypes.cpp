/*
 * Registers the test types with the reflection system, which is all the converter sees of them.
 * The name given to a property becomes its JSON key, the order of the calls becomes the order of
 * the keys, and the flags decide whether the walk enters the field and how an object pointer is
 * treated. A member declared in the header but not registered here would be ignored in both
 * directions.
 */
#include "JsonTestTypes.h"

// These names are the texts of enumeration values in JSON, such as "Rowing" for the Sport field.
KESTO_IMPLEMENT_ENUM(EJsonTestSport, JSON_TEST_PACKAGE)
{
	B.Value(EJsonTestSport::Cycling, "Cycling");
	B.Value(EJsonTestSport::Running, "Running");
	B.Value(EJsonTestSport::Rowing, "Rowing");
}

KESTO_IMPLEMENT_STRUCT(FJsonTestInner, JSON_TEST_PACKAGE)
{
	B.Property(&FJsonTestInner::Count, "Count", UP::EditAnywhere);
	B.Property(&FJsonTestInner::Label, "Label", UP::EditAnywhere);
}

KESTO_IMPLEMENT_STRUCT(FJsonTestBase, JSON_TEST_PACKAGE)
{
	B.Property(&FJsonTestBase::BaseValue, "BaseValue", UP::EditAnywhere);
}

KESTO_IMPLEMENT_CLASS(UJsonTestShape, JSON_TEST_PACKAGE, CLASS_None)
{
	B.Property(&UJsonTestShape::Name, "Name", UP::EditAnywhere);
	// Instanced makes the child a nested object with its own "_ClassName"; without a child the
	// text is "None".
	B.Property(&UJsonTestShape::Child, "Child", UP::EditAnywhere | UP::Instanced);
}

// The fields of the derived class come before inherited ones in the output, so Radius is written
// ahead of Name.
KESTO_IMPLEMENT_CLASS(UJsonTestCircle, JSON_TEST_PACKAGE, CLASS_None)
{
	B.Property(&UJsonTestCircle::Radius, "Radius", UP::EditAnywhere);
}

// The abstract flag is the point of this type: it derives from the shape, yet no object of it may
// be created.
KESTO_IMPLEMENT_CLASS(UJsonTestAbstractShape, JSON_TEST_PACKAGE, CLASS_Abstract)
{
}

KESTO_IMPLEMENT_CLASS(UJsonTestOther, JSON_TEST_PACKAGE, CLASS_None)
{
	B.Property(&UJsonTestOther::Secret, "Secret", UP::EditAnywhere);
}

KESTO_IMPLEMENT_STRUCT(FJsonTestAbstractHolder, JSON_TEST_PACKAGE)
{
	B.Property(&FJsonTestAbstractHolder::Shape, "Shape", UP::EditAnywhere | UP::Instanced);
}

KESTO_IMPLEMENT_STRUCT(FJsonTestRecord, JSON_TEST_PACKAGE)
{
	// Although called first, this puts BaseValue last in the JSON, after the record's own fields.
	B.Super<FJsonTestBase>();
	B.Property(&FJsonTestRecord::bFlag, "bFlag", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Tiny, "Tiny", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Byte, "Byte", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Short, "Short", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Count, "Count", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Big, "Big", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::UShort, "UShort", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::UInt, "UInt", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::UBig, "UBig", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Ratio, "Ratio", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Precise, "Precise", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Title, "Title", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Tag, "Tag", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Caption, "Caption", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Sport, "Sport", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Inner, "Inner", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Fixed, "Fixed", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Numbers, "Numbers", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Inners, "Inners", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Words, "Words", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::ById, "ById", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::BySport, "BySport", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::ByName, "ByName", UP::EditAnywhere);
	// Instanced here and on Shapes writes the objects themselves, and reading creates new ones.
	// Referenced below lacks the flag, so it is written as an object path and read back as the
	// same object.
	B.Property(&FJsonTestRecord::Shape, "Shape", UP::EditAnywhere | UP::Instanced);
	B.Property(&FJsonTestRecord::Shapes, "Shapes", UP::EditAnywhere | UP::Instanced);
	B.Property(&FJsonTestRecord::Referenced, "Referenced", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::ShapeClass, "ShapeClass", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::When, "When", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Tint, "Tint", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Paint, "Paint", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Where, "Where", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Id, "Id", UP::EditAnywhere);
	B.Property(&FJsonTestRecord::Extra, "Extra", UP::EditAnywhere);
	// Not editable, so the walk passes it by.
	B.Property(&FJsonTestRecord::Hidden, "Hidden", UP::BlueprintReadWrite);
	// Editable, but the Transient flag keeps it out of the written text; Deprecated does the same
	// for the next field.
	B.Property(&FJsonTestRecord::Temporary, "Temporary", UP::EditAnywhere | UP::Transient);
	B.Property(&FJsonTestRecord::Old, "Old", UP::EditAnywhere | UP::Deprecated);
}
