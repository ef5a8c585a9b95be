#include "ClientDataSet.h"

#include "DataContainer.h"

using namespace quillon;

void TClientDataSet::CreateDataSet()
{
    Close();
    Open();
}

void TClientDataSet::LoadFromFile(const QString &fileName)
{
    AdoptContent(ReadContainerFile(fileName, kClientDataSetMagic));
}

void TClientDataSet::LoadFromStream(QIODevice &dev)
{
    AdoptContent(ReadContainer(dev, kClientDataSetMagic, QStringLiteral("stream")));
}

void TClientDataSet::SaveToFile(const QString &fileName)
{
    CheckBrowseMode();
    ContainerWriteSpec spec;
    spec.defs = &FieldDefs();
    spec.indexDefs = &IndexDefs();
    spec.store = &Store();
    for (int i = 0; i < FieldDefs().Count(); ++i)
        if (FieldDefs()[i].FieldKind == fkData || FieldDefs()[i].FieldKind == fkInternalCalc) spec.fields.push_back(i);
    spec.rows = Order();
    spec.foreign = &ForeignChunks();
    WriteContainer(fileName, kClientDataSetMagic, spec);
}
