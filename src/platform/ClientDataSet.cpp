/*
 * Loading hands the content parsed from a container file or stream to AdoptContent, and saving
 * gathers the definitions, the store, the current row order and the foreign chunks into a write
 * job for WriteContainer.
 */
#include "ClientDataSet.h"

#include "DataContainer.h"

using namespace quillon;

void TClientDataSet::CreateDataSet()
{
    Close();
    Open();
}

void TClientDataSet::LoadFromFile(const QString &fileName, qint64 maxBytes)
{
    AdoptContent(ReadContainerFile(fileName, kClientDataSetMagic, maxBytes));
}

void TClientDataSet::LoadFromStream(QIODevice &dev)
{
    AdoptContent(ReadContainer(dev, kClientDataSetMagic, QStringLiteral("stream")));
}

void TClientDataSet::SaveToFile(const QString &fileName)
{
    CheckBrowseMode();
    ContainerWriteJob job;
    job.defs = &FieldDefs();
    job.indexDefs = &IndexDefs();
    job.store = &Store();
    // Only data and internal-calc fields are saved; fields of every other kind are left out of the
    // file.
    for (int i = 0; i < FieldDefs().Count(); ++i)
        if (FieldDefs()[i].FieldKind == fkData || FieldDefs()[i].FieldKind == fkInternalCalc) job.fields.push_back(i);
    job.rows = Order();
    job.foreign = &ForeignChunks();
    WriteContainer(fileName, kClientDataSetMagic, job);
}
