/*
 * Checks three services that other code relies on: tolerance comparison of doubles, page-wise
 * system memory, and a table that finds objects by interface type name. The tolerance and memory
 * tests call free functions directly and share no state. For the table, a small program class
 * routes offers and lookups through untyped pointers, so the test can tell whether each interface
 * comes back as the right part of one object.
 */
#include "pelmar005_64/interfacetable.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/systemmemory.h"
#include "pelmar005_64/tolerance.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace services_test {

using namespace kavoro;

TEST(Tolerance, DifferencesOfRoundingSizeAreEqual) {
    struct Case {
        double a, b, magnitude, factor;
        bool equal;
    };
    // The limit is factor * magnitude * DBL_EPSILON: for magnitude 1 and factor 100 about 2.2e-14,
    // so 1e-14 passes and 1e-13 does not. At magnitude 1e6 it grows to about 2.2e-8, between the
    // next two differences, 1e-8 and 1e-6.
    const Case cases[] = {
        {0.0, 0.0, 1.0, 100.0, true},
        {1e-14, 0.0, 1.0, 100.0, true},   // below 100 epsilons of 1
        {1e-13, 0.0, 1.0, 100.0, false},  // above them
        {1e6 + 1e-8, 1e6, 1e6, 100.0, true},
        {1e6 + 1e-6, 1e6, 1e6, 100.0, false},
        {0.1 + 0.2, 0.3, 1.0, 1.0, true},
        {1e-20, 0.0, 0.0, 100.0, false}, // magnitude 0: only exact equality
    };
    for (const Case& c : cases)
        EXPECT_EQ(checktol(c.a, c.b, c.magnitude, c.factor), c.equal) << c.a << " " << c.b << " " << c.magnitude;
    EXPECT_DOUBLE_EQ(dtol(2.0, 100.0), 200.0 * DBL_EPSILON);
    // With two values the larger absolute one counts: |-3| * 1 gives 3 epsilons, not 2.
    EXPECT_DOUBLE_EQ(dtol(-3.0, 2.0, 1.0), 3.0 * DBL_EPSILON);
}

TEST(SystemMemory, BlocksArePageAlignedAndZeroed) {
    const std::size_t page = system::getSystemMemoryPageSize();
    ASSERT_GT(page, 0u);
    // Only a power of two shares no bit with its predecessor, as in 4096 & 4095 == 0.
    EXPECT_EQ(page & (page - 1), 0u);
    // With 4096-byte pages these sizes round up to 4096, 4096, 8192 and 16384, covering both sides
    // of a page boundary.
    for (const std::size_t size : {std::size_t(1), page, page + 1, 3 * page + 17}) {
        auto* block = static_cast<unsigned char*>(system::allocateSystemMemory(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % page, 0u);
        const std::size_t rounded = (size + page - 1) / page * page;
        bool zero = true;
        for (std::size_t i = 0; i < rounded; ++i) zero = zero && block[i] == 0;
        EXPECT_TRUE(zero) << size;
        block[rounded - 1] = 1; // the whole rounded block is ours
        system::freeSystemMemory(block);
    }
    // Freeing null must be harmless.
    system::freeSystemMemory(nullptr);
}

// Two unrelated services and a program that offers them by the type names of their interfaces.
class IFirst {
public:
    virtual int first() const = 0;

protected:
    ~IFirst() = default;
};
class ISecond {
public:
    virtual int second() const = 0;

protected:
    ~ISecond() = default;
};
class Service : public IFirst, public ISecond {
public:
    int first() const override { return 1; }
    int second() const override { return 2; }
};

class Program : public IProgram {
public:
    IEngineKernel* kernel() override { return nullptr; }
    const IEngineKernel* kernel() const override { return nullptr; }
    // The void pointer carries no type, so what goes in under a name must already point to that
    // interface's subobject.
    void* findInterface(const QString& typeName) const override { return table.find(typeName); }
    void registerInterface(const QString& typeName, void* object) override { table.set(typeName, object); }
    void* kernelObject() const override { return nullptr; }
    void destroy() override {}
    InterfaceTable table;
};

TEST(InterfaceTable, ServicesAreFoundByTheirInterfaceTypeName) {
    Service service;
    Program program;
    program.offer<IFirst>(&service);
    program.offer<ISecond>(&service);
    // Each interface leads to its own part of the object.
    ASSERT_NE(program.find<IFirst>(), nullptr);
    ASSERT_NE(program.find<ISecond>(), nullptr);
    EXPECT_EQ(program.find<IFirst>()->first(), 1);
    EXPECT_EQ(program.find<ISecond>()->second(), 2);
    // The cast to ISecond comes before the one to void because that base normally lies at another
    // address than the Service itself.
    EXPECT_EQ(program.findInterface(QString::fromLatin1(typeid(ISecond).name())),
              static_cast<void*>(static_cast<ISecond*>(&service)));
    EXPECT_EQ(program.findInterface("IFirst_not_a_type"), nullptr);
    // Offering null makes the lookup give null again, while the other interface of the same object
    // stays registered.
    program.offer<IFirst>(nullptr);
    EXPECT_EQ(program.find<IFirst>(), nullptr);
    EXPECT_NE(program.find<ISecond>(), nullptr);
}

} // namespace services_test
